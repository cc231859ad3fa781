# Toolchain for the JavaScript package and the playground: Emscripten's own toolchain file, found beside the emcc on PATH.
find_program(EXPRLEX_EMCC emcc REQUIRED)
get_filename_component(exprlex_emcc_real "${EXPRLEX_EMCC}" REALPATH)
get_filename_component(exprlex_emscripten_root "${exprlex_emcc_real}" DIRECTORY)
include("${exprlex_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
