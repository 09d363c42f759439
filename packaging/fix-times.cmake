# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them: install() keeps
# the time of a file copied from the sources, which is when the work tree
# last wrote it, in a clone kept long older than the commit, and rpmbuild
# only brings back a time later than SOURCE_DATE_EPOCH.  Every staged file
# and folder is given SOURCE_DATE_EPOCH, whenever the sources were checked
# out.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
		"${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${staged}
	COMMAND_ERROR_IS_FATAL ANY)
