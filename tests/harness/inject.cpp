// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "inject.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include "process.h"

namespace {

// The system calls are numbered for the architecture the tests are built
// for; a call through another one, as x86-64's 32-bit entry, is let
// through.
constexpr std::uint32_t native_arch =
#if defined(__x86_64__)
        AUDIT_ARCH_X86_64;
#elif defined(__i386__)
        AUDIT_ARCH_I386;
#elif defined(__aarch64__)
        AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
        AUDIT_ARCH_ARM;
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABI64
        AUDIT_ARCH_MIPSEL64;
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
        AUDIT_ARCH_PPC64LE;
#elif defined(__riscv) && __riscv_xlen == 64
        AUDIT_ARCH_RISCV64;
#elif defined(__s390x__)
        AUDIT_ARCH_S390X;
#else
        0;
#endif
static_assert(native_arch != 0, "no seccomp audit architecture is known for this target");

constexpr std::uint32_t arch = offsetof(seccomp_data, arch);
constexpr std::uint32_t nr = offsetof(seccomp_data, nr);
// The low half of the first argument, a descriptor being an int: the
// second word of it on a big-endian machine.
constexpr std::uint32_t first_arg =
        offsetof(seccomp_data, args[0]) + (std::endian::native == std::endian::big ? 4 : 0);

// A 32-bit machine's lseek64 is _llseek, which takes the descriptor first
// too; where there is none, lseek is compared twice.
#ifdef __NR__llseek
constexpr std::uint32_t llseek_nr = __NR__llseek;
#else
constexpr std::uint32_t llseek_nr = __NR_lseek;
#endif

// Hands read(0), lseek(0), write(1) and close(1) to the supervisor, lets all
// else through.  The jumps count the instructions they skip.
const sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arch),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, nr),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lseek, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, llseek_nr, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 2, 4),
        // read or lseek: on descriptor 0?
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, first_arg),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 3, 2),
        // write or close: on descriptor 1?
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, first_arg),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
};

bool
call_of(std::uint32_t syscall_nr, Call &call)
{
	if (syscall_nr == __NR_read)
		call = Call::read_stdin;
	else if (syscall_nr == __NR_write)
		call = Call::write_stdout;
	else if (syscall_nr == __NR_close)
		call = Call::close_stdout;
	else if (syscall_nr == __NR_lseek || syscall_nr == llseek_nr)
		call = Call::seek_stdin;
	else
		return false;
	return true;
}

// A message of one byte with room for one descriptor, the way the filter's
// listener goes from the child to the test.
struct DescriptorMessage {
	char byte = 0;
	iovec data{&byte, 1};
	alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
	msghdr header{};

	DescriptorMessage()
	{
		header.msg_iov = &data;
		header.msg_iovlen = 1;
		header.msg_control = control;
		header.msg_controllen = sizeof control;
	}
	DescriptorMessage(const DescriptorMessage &) = delete;
	DescriptorMessage &operator=(const DescriptorMessage &) = delete;
};

} // namespace

bool
install_filter(int socket)
{
	// Without it, only a privileged process may install a filter.
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
		return false;
	sock_fprog program = {static_cast<unsigned short>(std::size(filter)),
	                      const_cast<sock_filter *>(filter)};
	const long listener = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
	                              SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
	if (listener < 0)
		return false;

	// The listener is close-on-exec: the exec, not a close(2) that the
	// filter might stop, takes it from this process.
	DescriptorMessage message;
	cmsghdr *rights = CMSG_FIRSTHDR(&message.header);
	rights->cmsg_level = SOL_SOCKET;
	rights->cmsg_type = SCM_RIGHTS;
	rights->cmsg_len = CMSG_LEN(sizeof(int));
	const int fd = static_cast<int>(listener);
	std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
	return sendmsg(socket, &message.header, 0) == 1;
}

Fd
receive_listener(int socket)
{
	DescriptorMessage message;
	ssize_t n = 0;
	do
		n = recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC);
	while (n < 0 && errno == EINTR);
	check_call(n >= 0, "recvmsg");
	const cmsghdr *rights = CMSG_FIRSTHDR(&message.header);
	if (n == 0 || rights == nullptr || rights->cmsg_type != SCM_RIGHTS)
		throw std::runtime_error("the child sent no seccomp listener");
	int fd = -1;
	std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
	return Fd(fd);
}

Injector::Injector(Fd listener, const Injection &injection)
    : listener_(std::move(listener)), injection_(injection)
{
}

void
Injector::answer()
{
	// The kernel takes only a zeroed request.
	seccomp_notif request{};
	if (ioctl(listener_.get(), SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
		// The caller was killed while its call waited, or a signal came.
		if (errno == ENOENT || errno == EINTR)
			return;
		check_call(false, "SECCOMP_IOCTL_NOTIF_RECV");
	}
	seccomp_notif_resp response{};
	response.id = request.id;
	response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
	Call call{};
	if (static_cast<pid_t>(request.pid) == pid_ &&
	    call_of(static_cast<std::uint32_t>(request.data.nr), call)) {
		const int n = ++calls.at(static_cast<std::size_t>(call));
		if (call == Call::write_stdout)
			write_sizes.push_back(static_cast<std::size_t>(request.data.args[2]));
		int error = 0;
		if (call == injection_.call && n == injection_.nth)
			error = injection_.error;
		else if (call == Call::close_stdout)
			error = injection_.close_error;
		if (error != 0) {
			++failed.at(static_cast<std::size_t>(call));
			response.flags = 0;
			response.error = -error;
		}
	}
	if (ioctl(listener_.get(), SECCOMP_IOCTL_NOTIF_SEND, &response) != 0 && errno != ENOENT)
		check_call(false, "SECCOMP_IOCTL_NOTIF_SEND");
}
