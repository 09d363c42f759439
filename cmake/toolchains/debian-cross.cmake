# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# A build for another of Debian's release architectures, named in
# DEBIAN_ARCH by the toolchain file of that architecture beside this one,
# with Debian's cross compiler (g++-TRIPLET) and its C library in
# /usr/TRIPLET.  Where the machine cannot run the programs, qemu-user runs
# them, finding the target's dynamic loader and libraries under that
# same root.
set(CMAKE_SYSTEM_NAME Linux)

# Debian's name, the GNU triplet of its cross compiler, the CPU as CMake
# names it and the qemu-user program, none where this machine runs the
# programs itself, as x86-64 runs i386's.
set(debian_cross_architectures
	arm64 aarch64-linux-gnu aarch64 qemu-aarch64
	armel arm-linux-gnueabi arm qemu-arm
	armhf arm-linux-gnueabihf arm qemu-arm
	i386 i686-linux-gnu i686 none
	mips64el mips64el-linux-gnuabi64 mips64 qemu-mips64el
	ppc64el powerpc64le-linux-gnu ppc64le qemu-ppc64le
	riscv64 riscv64-linux-gnu riscv64 qemu-riscv64
	s390x s390x-linux-gnu s390x qemu-s390x)
list(FIND debian_cross_architectures "${DEBIAN_ARCH}" at)
math(EXPR rest "${at} % 4")
if(at LESS 0 OR NOT rest EQUAL 0)
	message(FATAL_ERROR "No cross toolchain for the architecture \"${DEBIAN_ARCH}\"")
endif()
math(EXPR at "${at} + 1")
list(GET debian_cross_architectures ${at} triplet)
math(EXPR at "${at} + 1")
list(GET debian_cross_architectures ${at} CMAKE_SYSTEM_PROCESSOR)
math(EXPR at "${at} + 1")
list(GET debian_cross_architectures ${at} emulator)
# lab/cross-check asks, with cmake -P, what this table says.
if(CMAKE_SCRIPT_MODE_FILE)
	message(NOTICE "${triplet} ${emulator}")
	return()
endif()

find_program(CMAKE_CXX_COMPILER ${triplet}-g++)
if(NOT CMAKE_CXX_COMPILER)
	message(FATAL_ERROR "No ${triplet}-g++: install the Debian package g++-${triplet}")
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
# Tools are this machine's; libraries and headers the target's alone.
# Packages may come from a prefix built for the target outside the root,
# as the cross check's GoogleTest does.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

if(NOT emulator STREQUAL "none")
	find_program(qemu ${emulator})
	if(NOT qemu)
		message(FATAL_ERROR "No ${emulator}: install the Debian package qemu-user")
	endif()
	# ctest runs the tests through it, and the tests start their
	# programs through it, so nothing needs binfmt_misc.
	set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet})
endif()
