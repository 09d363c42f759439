# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DDIR=<folder> -P start-empty.cmake
#
# Makes the tests' temporary folder anew, empty: a run that was killed
# part-way never got to remove it, and what it left there is not this run's.
file(GLOB left RELATIVE "${DIR}" "${DIR}/*")
if(left)
	list(JOIN left " " left)
	message(STATUS "Removing what an earlier run left in ${DIR}: ${left}")
endif()
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
