# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DDIR=<folder> -P left-empty.cmake
#
# Fails, naming them, where the tests left files in their temporary folder,
# and removes it.
file(GLOB left RELATIVE "${DIR}" "${DIR}/*")
file(REMOVE_RECURSE "${DIR}")
if(left)
	list(JOIN left " " left)
	message(FATAL_ERROR "The tests left these in ${DIR}: ${left}")
endif()
