// The version of exprlex, for checks at compile time and for messages. This
// is the version's one home: the build, the packages and the tools read it.
#pragma once

#define EXPRLEX_VERSION_MAJOR 1
#define EXPRLEX_VERSION_MINOR 1
#define EXPRLEX_VERSION_PATCH 0
#define EXPRLEX_VERSION_STRING "1.1.0"
