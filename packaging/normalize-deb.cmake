# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by cpack on the packages it made: CPack writes the members of a .deb's
# ar archive with modes from the umask, and strip-nondeterminism, as
# Debian's own builds use it, gives them fixed ones.  A .deb it could not
# normalise is removed rather than left half made.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
	if(package MATCHES "\\.deb$")
		execute_process(COMMAND "${STRIP_NONDETERMINISM}" --normalizers=+ar --type ar
				--timestamp "$ENV{SOURCE_DATE_EPOCH}" --clamp-timestamp "${package}"
			RESULT_VARIABLE status)
		if(NOT status EQUAL 0)
			file(REMOVE "${package}")
			message(FATAL_ERROR "cpack: strip-nondeterminism failed on ${package} "
				"(${status}); it is removed")
		endif()
	endif()
endforeach()
