# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# The date that the packages, the changelog and the manual pages carry.  It
# is read at every build, not once when CMake configures, so that a build
# tree made before the last commit stamps that commit's date; the files
# that carry it are made again only when it changes.
find_package(Git QUIET)
set(SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source-date-epoch)
add_custom_target(source_date ALL
	COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} "-DGIT=${GIT_EXECUTABLE}"
		-DOUTPUT=${SOURCE_DATE_FILE} -DBUILT=${SOURCE_DATE_FILE}
		-P ${CMAKE_CURRENT_LIST_DIR}/source-date.cmake
	BYPRODUCTS ${SOURCE_DATE_FILE}
	COMMENT "Reading the date of the sources"
	VERBATIM)

# Writes output from template at build time, with @PAGE_DATE@ and
# @CHANGELOG_DATE@ the date of the sources and the other @VARIABLE@s as the
# project's.
function(add_dated_file output template)
	add_custom_command(OUTPUT ${output}
		COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${output}
			-DDATE_FILE=${SOURCE_DATE_FILE} -DPROJECT_NAME=${PROJECT_NAME}
			-DPROJECT_VERSION=${PROJECT_VERSION} "-DPACKAGE_MAINTAINER=${PACKAGE_MAINTAINER}"
			-P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dated-file.cmake
		DEPENDS ${template} ${SOURCE_DATE_FILE} source_date
			${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dated-file.cmake
		VERBATIM)
endfunction()
