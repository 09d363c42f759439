// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Each input that could make a build differ, varied alone: the programs,
// pages and packages come out the same bytes, or with the date that the
// README says they take, and with the modes that lintian and rpmlint want.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "process.h"
#include "tools.h"

namespace {

enum class Source {
	tree,            // the sources the suite was built from
	committed_later, // a clone whose last commit was made after it was written
	release,         // a source release unpacked, with no git
	copy,            // a clone, with the tracked files as the work tree has them
};

struct Input {
	std::string name;
	Source source = Source::tree;
	std::vector<std::string> environment{};
	int umask = 022;
	bool other_host = false;
	bool clone_of_another_user = false; // the clone handed to nobody, built by us
	bool plain_user = false;            // the clone handed to nobody, built by nobody
	std::string folder = "build";
	long long date = 0;      // for a Dated row, the date the packages must carry
	long long committed = 0; // for a clone, its last commit's time where not the usual
};

constexpr long long author_time = 1400000000;
constexpr long long committer_time = 1500000000;
constexpr long long recorded_time = 1300000000;
constexpr long long callers_time = 1600000000;
// 23:30 UTC: fourteen hours east it is the next day, and a date taken in
// local time shows.
constexpr long long late_in_the_utc_day = 1500075000;

// A user who is not root, named by number, as some systems give it no name.
const std::string nobody = "65534";
const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=" + nobody,
                                            "--regid=" + nobody, "--clear-groups"};

// Whether a build makes the source release too: the rows that compare
// bytes read it, and the dated ones do not.
enum class Release { made, left_out };

// Configures, builds and packs source into build, the source release too
// where asked, every step with the input's environment and umask, on the
// input's host, as the input's user.
void
build(const fs::path &source, const fs::path &build, const Input &input, Release release)
{
	std::vector<std::string> prefix;
	if (input.other_host)
		prefix = {"/usr/bin/unshare",
		          "--user",
		          "--map-root-user",
		          "--uts",
		          "/bin/sh",
		          "-c",
		          "hostname elsewhere.invalid && exec \"$@\"",
		          "sh"};
	if (input.plain_user)
		prefix = as_nobody;
	prefix.insert(prefix.end(), {"/usr/bin/env", "-u", "SOURCE_DATE_EPOCH", "TZ=UTC"});
	prefix.insert(prefix.end(), input.environment.begin(), input.environment.end());
	std::vector<std::vector<std::string>> steps = {
	        {CMAKE_PATH, "-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
	         "-DCMAKE_BUILD_TYPE=Release", suites_compiler},
	        {CMAKE_PATH, "--build", build},
	        {CPACK_PATH, "-G", "DEB;RPM"},
	};
	if (release == Release::made)
		steps.push_back({CMAKE_PATH, "--build", build, "--target", "source_release"});
	fs::create_directories(build);
	for (const std::vector<std::string> &step : steps) {
		std::vector<std::string> args(prefix.begin() + 1, prefix.end());
		args.insert(args.end(), step.begin(), step.end());
		tool(prefix.front(), args, {.directory = build, .umask = input.umask});
	}
}

std::string
utc(long long seconds, const char *format)
{
	const std::time_t t = static_cast<std::time_t>(seconds);
	std::tm tm{};
	gmtime_r(&t, &tm);
	std::ostringstream text;
	text << std::put_time(&tm, format);
	return text.str();
}

// The files that a build hands to users.
std::vector<fs::path>
outputs(const fs::path &build)
{
	return {build / "sum3",
	        build / "minus7",
	        build / "sum3.1.gz",
	        build / "minus7.1.gz",
	        build / "changelog.gz",
	        build / "copyright",
	        made(build, ".deb"),
	        made(build, ".rpm"),
	        build / "sum3-minus7-" PROJECT_VERSION ".tar.gz"};
}

void
expect_modes_for_packages(const fs::path &build, const Input &input)
{
	const TempDir stage;
	tool("/usr/bin/env",
	     {"DESTDIR=" + stage.path().string(), CMAKE_PATH, "--install", build, "--prefix",
	      "/usr"},
	     {.umask = input.umask});
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(stage.path())) {
		const fs::perms mode = e.status().permissions();
		// mkdir takes from a folder's mode what the umask says, as the user
		// wants; but nothing comes out writable by others.
		const bool program = e.path().parent_path().filename() == "bin";
		fs::perms wanted = program ? fs::perms(0755) : fs::perms(0644);
		if (e.is_directory())
			wanted = fs::perms(0755 & ~input.umask);
		EXPECT_EQ(mode, wanted) << e.path() << " installed with another mode";
	}
	for (const std::string &line :
	     sorted_lines(tool(DPKG_DEB_PATH, {"--contents", made(build, ".deb")}))) {
		const std::string mode = line.substr(0, 10);
		EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rwxr-xr-x" || mode == "-rw-r--r--")
		        << line;
	}
	for (const std::string &line :
	     sorted_lines(query_rpm(made(build, ".rpm"),
	                            {"--queryformat", "[%{FILEMODES:perms} %{FILENAMES}\n]"}))) {
		const std::string mode = line.substr(0, 10);
		EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rwxr-xr-x" || mode == "-rw-r--r--")
		        << line;
	}
}

void
expect_date(const fs::path &build, long long date)
{
	EXPECT_EQ(query_rpm(made(build, ".rpm"), {"--queryformat", "%{BUILDTIME}"}),
	          std::to_string(date));
	const std::string changelog = tool("/bin/gzip", {"-dc", build / "changelog.gz"});
	EXPECT_NE(changelog.find("  " + utc(date, "%a, %d %b %Y %H:%M:%S +0000") + "\n"),
	          std::string::npos)
	        << changelog;
	const std::string page = contents_of(build / "sum3.1");
	EXPECT_NE(page.find(".TH SUM3 1 " + utc(date, "%Y-%m-%d") + " "), std::string::npos);
	const std::string data = tool("/bin/sh", {"-c",
	                                          DPKG_DEB_PATH " --fsys-tarfile \"$1\" | tar "
	                                                        "-tv --full-time --utc",
	                                          "sh", made(build, ".deb")});
	EXPECT_NE(data.find(utc(date, "%Y-%m-%d %H:%M:%S")), std::string::npos) << data;
}

// Names the row in the test's name and in failures.
void
PrintTo(const Input &input, std::ostream *out)
{
	*out << input.name;
}

// What keeps uid 65534 from building in the tests' temporary folder, said
// for a skip, or "" where nothing does.
std::string
lacking_for_nobody()
{
	std::vector<std::string> args(as_nobody.begin() + 1, as_nobody.end());
	args.insert(args.end(), {"/usr/bin/test", "-x", temp_folder()});
	const Outcome o = run(as_nobody.front(), {.args = args});
	if (o.exit_code == 0)
		return "";
	if (o.exit_code == 1)
		return "uid " + nobody + " cannot reach " + temp_folder() +
		       ": a folder above it is closed to others";
	return "setpriv cannot run a command as uid " + nobody + ": " + o.err;
}

// As a user packs a clone of their own: everything under dir is theirs, a
// home and a temporary folder too, which the build must leave empty, as
// the suite's own.
void
build_as_nobody(const fs::path &source, const fs::path &build_folder, const Input &input,
                Release release, const fs::path &dir)
{
	const fs::path home = dir / "home";
	const fs::path tmp = dir / "tmp";
	for (const fs::path &folder : {build_folder, home, tmp})
		fs::create_directories(folder);
	tool("/bin/chown", {"-R", nobody + ":" + nobody, dir});
	Input theirs = input;
	theirs.environment.insert(theirs.environment.end(),
	                          {"HOME=" + home.string(), "TMPDIR=" + tmp.string()});
	build(source, build_folder, theirs, release);
	for (const fs::path &folder : {home, tmp})
		for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder))
			ADD_FAILURE() << "the build left " << e.path();
}

// Builds the sources that the input takes, with it, under dir, and checks
// the modes of what is installed and packed; returns the build folder.
fs::path
build_with(const Input &input, Release release, const fs::path &dir)
{
	fs::path source = SOURCE_DIR;
	if (input.source == Source::committed_later) {
		source = dir / "source";
		clone_sources(source);
		commit_change(source, author_time,
		              input.committed != 0 ? input.committed : committer_time);
		// As when root packages a user's clone: git refuses, unless told,
		// to read a repository that another user owns.
		if (input.clone_of_another_user)
			tool("/bin/chown", {"-R", "65534:65534", source});
	} else if (input.source == Source::release) {
		source = dir / "source";
		fs::create_directory(source);
		shell(GIT_PATH " -C " SOURCE_DIR " archive HEAD | tar -x -C \"" + source.string() +
		      "\"");
		std::ofstream(source / "SOURCE_DATE_EPOCH") << recorded_time << "\n";
	} else if (input.source == Source::copy) {
		// As the reference is built from the work tree, a change not yet
		// committed is in both.
		source = dir / "source";
		clone_sources(source);
		shell(GIT_PATH " -C " SOURCE_DIR " ls-files -z | tar -C " SOURCE_DIR
		               " --null -T - -cf - | tar -C \"" +
		      source.string() + "\" -xf -");
	}
	fs::path varied = dir / "varied" / input.folder;
	if (input.plain_user)
		build_as_nobody(source, varied, input, release, dir);
	else
		build(source, varied, input, release);
	expect_modes_for_packages(varied, input);
	return varied;
}

// A row of either table, skipped where this machine cannot give its input.
class Row : public ::testing::TestWithParam<Input> {
protected:
	void SetUp() override
	{
		const Input &input = GetParam();
		if (input.source != Source::tree && !in_a_clone())
			GTEST_SKIP() << no_clone;
		if (input.other_host &&
		    run("/usr/bin/unshare",
		        {.args = {"--user", "--map-root-user", "--uts", "true"}})
		                    .exit_code != 0)
			GTEST_SKIP() << "this machine lets no one make a host name of their own";
		if (input.clone_of_another_user && geteuid() != 0)
			GTEST_SKIP() << "only root can hand a clone to another user";
		if (input.plain_user && geteuid() != 0)
			GTEST_SKIP() << "the tests run as uid " << geteuid()
			             << ", not root, and made the reference so: a plain user's "
			                "build cannot differ from it here";
		if (input.plain_user) {
			const std::string lacking = lacking_for_nobody();
			if (!lacking.empty())
				GTEST_SKIP() << lacking;
		}
	}
};

// The inputs that set the date the packages carry.
class Dated : public Row {};

TEST_P(Dated, Build)
{
	const Input &input = GetParam();
	const TempDir dir;
	expect_date(build_with(input, Release::left_out, dir.path()), input.date);
}

INSTANTIATE_TEST_SUITE_P(Package, Dated,
                         ::testing::Values(Input{.name = "CallersDate",
                                                 .environment = {"SOURCE_DATE_EPOCH=" +
                                                                 std::to_string(callers_time)},
                                                 .date = callers_time},
                                           Input{.name = "CommitDate",
                                                 .source = Source::committed_later,
                                                 .date = committer_time},
                                           Input{.name = "OthersClone",
                                                 .source = Source::committed_later,
                                                 .clone_of_another_user = true,
                                                 .date = committer_time},
                                           Input{.name = "ReleaseDate",
                                                 .source = Source::release,
                                                 .date = recorded_time},
                                           Input{.name = "TimeZone",
                                                 .source = Source::committed_later,
                                                 .environment = {"TZ=Pacific/Kiritimati"},
                                                 .date = late_in_the_utc_day,
                                                 .committed = late_in_the_utc_day}),
                         [](const ::testing::TestParamInfo<Input> &row) { return row.param.name; });

// The sources built with the usual input, which every SameBytes row
// compares with.  ctest builds it anew before them, once for them all, as
// this test is their fixture's setup; a row run alone takes the last one.
const fs::path reference = BUILD_DIR "/tests/packages/reference";

TEST(SameBytesReference, Build)
{
	fs::remove_all(reference);
	build(SOURCE_DIR, reference, Input{}, Release::made);
	expect_modes_for_packages(reference, Input{});
}

// The inputs that must not change a byte.
class SameBytes : public Row {};

TEST_P(SameBytes, Build)
{
	const Input &input = GetParam();
	ASSERT_TRUE(fs::exists(reference / "sum3"))
	        << "no reference in " << reference << ": SameBytesReference.Build makes it";
	const TempDir dir;
	const std::vector<fs::path> a = outputs(reference);
	const std::vector<fs::path> b = outputs(build_with(input, Release::made, dir.path()));
	for (std::size_t i = 0; i < a.size(); i++) {
		SCOPED_TRACE(a[i].filename());
		EXPECT_EQ(a[i].filename(), b[i].filename());
		const std::string bytes = contents_of(a[i]);
		EXPECT_FALSE(bytes.empty());
		EXPECT_TRUE(bytes == contents_of(b[i])) << a[i].filename() << " differs";
	}
}

INSTANTIATE_TEST_SUITE_P(
        Package, SameBytes,
        ::testing::Values(Input{.name = "HostName", .other_host = true},
                          Input{.name = "Umask002", .umask = 002},
                          Input{.name = "Umask077", .umask = 077},
                          Input{.name = "BuildFolder", .folder = "another/folder/deeper"},
                          Input{.name = "PlainUser", .source = Source::copy, .plain_user = true}),
        [](const ::testing::TestParamInfo<Input> &row) { return row.param.name; });

} // namespace
