# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by cpack on the packages it made: CPack writes the members of a .deb's
# ar archive with modes from the umask, and strip-nondeterminism, as
# Debian's own builds use it, gives them fixed ones.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
	if(package MATCHES "\\.deb$")
		if(NOT STRIP_NONDETERMINISM)
			message(FATAL_ERROR "Making a .deb the same under any umask needs "
				"strip-nondeterminism: install the Debian package strip-nondeterminism.")
		endif()
		execute_process(COMMAND "${STRIP_NONDETERMINISM}" --normalizers=+ar --type ar
				--timestamp "$ENV{SOURCE_DATE_EPOCH}" --clamp-timestamp "${package}"
			COMMAND_ERROR_IS_FATAL ANY)
	endif()
endforeach()
