// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The RPM of the suite's own build: what it holds, requires and carries,
// and what rpmlint says of it.
#include <gtest/gtest.h>

#include <string>

#include "elf_facts.h"
#include "process.h"
#include "tools.h"

namespace {

TEST(Package, RpmHoldsTheFilesAndRuns)
{
	const TempDir out;
	const fs::path rpm = package("RPM", out.path(), ".rpm");
	ASSERT_FALSE(rpm.empty());

	const std::string query =
	        query_rpm(rpm, {"--queryformat", "%{NAME} %{VERSION} %{LICENSE} %{GROUP}"});
	EXPECT_EQ(query, "sum3-minus7 " PROJECT_VERSION " MIT Applications/Text");
	// Nothing in it may be moved, and its name is the one the README gives.
	EXPECT_EQ(query_rpm(rpm, {"--queryformat", "%{PREFIXES}"}), "(none)");
	const std::string arch = query_rpm(rpm, {"--queryformat", "%{ARCH}"});
	EXPECT_EQ(rpm.filename(), "sum3-minus7-" PROJECT_VERSION "-1." + arch + ".rpm");
	const std::string requires_ = query_rpm(rpm, {"--requires"});
	// rpm marks the requirements of 64-bit ELF files alone.
	const std::string libc = read_elf(SUM3_PATH).elf64 ? "libc.so.6(GLIBC_2.34)(64bit)\n"
	                                                   : "libc.so.6(GLIBC_2.34)\n";
	EXPECT_NE(requires_.find(libc), std::string::npos) << requires_;
	const std::string licences = query_rpm(rpm, {"--licensefiles"});
	EXPECT_EQ(licences, "/usr/share/licenses/sum3-minus7/LICENSE\n");

	const Outcome lint = rpmlint(rpm);
	EXPECT_EQ(lint.exit_code, 0) << lint.out;
	EXPECT_NE(lint.out.find(" 0 errors, 0 warnings, "), std::string::npos) << lint.out;

	const fs::path root = out.path() / "root";
	fs::create_directory(root);
	std::string unpack = RPM2CPIO_PATH " '";
	unpack += rpm.string();
	unpack += "' | " CPIO_PATH " --extract --make-directories --quiet";
	shell(unpack, root);
	expect_programs_work(root / "usr/bin");
	EXPECT_TRUE(fs::is_regular_file(root / "usr/share/man/man1/sum3.1.gz"));
}

} // namespace
