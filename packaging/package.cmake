# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# The Debian package and the RPM, made by CPack, and the source release:
#   cmake --workflow --preset package   both packages
#   cmake --workflow --preset source    sum3-minus7-<version>.tar.gz

set(PACKAGE_MAINTAINER "sum3 and minus7 developers <developers@sum3-minus7.invalid>"
	CACHE STRING "Maintainer of the packages: a name and <address>")
set(PACKAGE_URL "" CACHE STRING "Home page of the packages, where there is one")
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})

# The Debian package is native: the project packages itself, so its
# version is the project's, and its changelog is changelog.gz.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/changelog.in [=[
@PROJECT_NAME@ (@PROJECT_VERSION@) unstable; urgency=medium

  * Release @PROJECT_VERSION@ of sum3 and minus7.

 -- @PACKAGE_MAINTAINER@  @CHANGELOG_DATE@
]=])
add_dated_file(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.in)
add_gzipped(${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog)

# The machine-readable copyright file, its licence text taken from LICENSE:
# its notice line gives the Copyright field, and the rest, each line
# indented by a space and each blank line a " .", the licence.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE notice REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holders "${notice}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(CONFIGURE OUTPUT copyright @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @PACKAGE_MAINTAINER@

Files: *
Copyright: @copyright_holders@
License: MIT

License: MIT
 @licence@
]=])

add_custom_target(package_files ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
	DESTINATION ${docdir} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
	DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}
	COMPONENT rpm EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "sum3 and minus7 developers")
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interactive programs that add three integers or subtract seven")
set(CPACK_PACKAGE_DESCRIPTION [=[
Two small console programs that ask for integers at a prompt and print a
result sentence: sum3 asks for three integers and prints their sum, minus7
asks for one and prints it less 7.  Replies may come from a terminal, a pipe
or a file.  The manual pages sum3(1) and minus7(1) say how replies are read
and what the programs do when a stream fails.]=])
if(PACKAGE_URL)
	set(CPACK_PACKAGE_HOMEPAGE_URL ${PACKAGE_URL})
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The same bytes whatever the umask of whoever packs, and whenever the
# sources were checked out.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/fix-modes.cmake
	${CMAKE_CURRENT_LIST_DIR}/fix-times.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize-deb.cmake)

# A cross build's packages are the target's, named by the Debian
# architecture its toolchain file gives and by rpm's name for it, and
# depend on the target's C library: dpkg-shlibdeps would read this
# machine's package database, which knows the target's libc6 under
# another name or not at all, so the least version is taken from the
# programs' own GLIBC_ version needs when they are packed.
set(rpm_architectures
	arm64 aarch64 armel armv5tel armhf armv7hl i386 i686 mips64el mips64el
	ppc64el ppc64le riscv64 riscv64 s390x s390x)
set(cross_package_error "")
if(CMAKE_CROSSCOMPILING)
	list(FIND rpm_architectures "${DEBIAN_ARCH}" at)
	if(NOT DEBIAN_ARCH OR at LESS 0)
		set(cross_package_error "this cross build names no Debian architecture: configure "
			"it with a toolchain file of cmake/toolchains, which sets DEBIAN_ARCH")
	else()
		math(EXPR at "${at} + 1")
		list(GET rpm_architectures ${at} CPACK_RPM_PACKAGE_ARCHITECTURE)
		set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEBIAN_ARCH})
	endif()
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT CMAKE_CROSSCOMPILING)
	set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The RPM's Requires come from rpmbuild's look at the programs' libc.so.6.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# Nothing in it may move: the programs' pages and licence have fixed places.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# RPM takes its description from a file unless it is given one.
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_USER_FILELIST
	"%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}/LICENSE")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
	/usr/share/man /usr/share/man/man1 /usr/share/licenses)
# Time stamps and the build host from SOURCE_DATE_EPOCH, not from this
# machine, and no build-id links, which would tie the package to others.
# rpmbuild opens a database of installed packages, which Debian's rpm makes
# in ~/.rpmdb: it is made in the package's own tree instead.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none
%define _dbpath %{_topdir}/rpmdb
%define packager ${PACKAGE_MAINTAINER}")

# Read by cpack for each generator: which install components go in.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake.in cpack-project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake)
include(CPack)

# The source release is packed by tar alone, once: CPack's own tar records
# the packer as every file's owner.
configure_file(${CMAKE_CURRENT_LIST_DIR}/source-release.cmake.in source-release.cmake @ONLY)
add_custom_target(source_release
	COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/source-release.cmake
	COMMENT "Making the source release ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz"
	VERBATIM)
