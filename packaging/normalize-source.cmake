# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by cpack on what it made: CPack's tar records each file's owner, who
# made the release, so two users' releases of one commit would differ.  The
# source release is written again with root as every owner and the date of
# the sources as every time, in name order, as Debian's tools write theirs.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
	if(NOT package MATCHES "\\.tar\\.gz$")
		continue()
	endif()
	set(unpacked "${package}.unpacked")
	file(REMOVE_RECURSE "${unpacked}")
	file(MAKE_DIRECTORY "${unpacked}")
	# --preserve-permissions: the modes as made, not as the umask leaves them.
	execute_process(COMMAND tar --extract --preserve-permissions --file "${package}"
			--directory "${unpacked}"
		COMMAND_ERROR_IS_FATAL ANY)
	file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
	# The top folder, which CPack writes no entry for, comes out of the
	# umask: every folder is given 0755, and no file is left writable but
	# by its owner.
	execute_process(COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0
			--numeric-owner --mode=u+rwX,go=rX "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
			--directory "${unpacked}"
			${top}
		COMMAND gzip -9 -n
		OUTPUT_FILE "${package}.new"
		COMMAND_ERROR_IS_FATAL ANY)
	file(RENAME "${package}.new" "${package}")
	file(REMOVE_RECURSE "${unpacked}")
endforeach()
