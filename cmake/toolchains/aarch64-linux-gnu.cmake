# Cross build for aarch64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu);
# the programs and tests run under qemu-user (qemu-aarch64), which takes the
# target's libraries from the cross compiler's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(EXPRLEX_CROSS_TRIPLE aarch64-linux-gnu)
set(EXPRLEX_CROSS_ROOT /usr/${EXPRLEX_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${EXPRLEX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${EXPRLEX_CROSS_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64;-L;${EXPRLEX_CROSS_ROOT})

# Libraries and headers from the target's root only; programs (Python,
# re2c) from the host.
set(CMAKE_FIND_ROOT_PATH ${EXPRLEX_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
