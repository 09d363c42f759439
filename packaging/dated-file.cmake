# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DTEMPLATE=<in> -DOUTPUT=<out> -DDATE_FILE=<file> [-D<VARIABLE>=...]
#       -P dated-file.cmake
#
# Configures the template with the date in DATE_FILE, in UTC whatever the
# build machine's time zone: PAGE_DATE as manual pages give it, CHANGELOG_DATE
# as a Debian changelog does.
file(STRINGS "${DATE_FILE}" date LIMIT_COUNT 1)
# string(TIMESTAMP) takes the time from SOURCE_DATE_EPOCH when it is set.
set(ENV{SOURCE_DATE_EPOCH} "${date}")
string(TIMESTAMP PAGE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
