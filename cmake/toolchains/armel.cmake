# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Debian's armel: cmake --toolchain cmake/toolchains/armel.cmake
set(DEBIAN_ARCH armel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
