# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Debian's mips64el: cmake --toolchain cmake/toolchains/mips64el.cmake
set(DEBIAN_ARCH mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
