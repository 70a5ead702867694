/* For the benchmarks only: runs PROGRAM with fsync and fdatasync made free
 * (they return 0 at once), to show what durability costs. A seccomp filter
 * rather than an LD_PRELOAD shim, so that a statically linked program is
 * reached too; every program compared is started through it alike. Built
 * without the C library (x86-64 Linux), so that it adds no start-up of its
 * own beyond one execve.
 * Usage: nofsync PROGRAM [ARGS...]   (PROGRAM: a path, no search) */
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/prctl.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/syscall.h>

// A system call with its three first arguments; the two after them zero, as prctl wants.
static long sys3(long n, long a, long b, long c) {
    register long d __asm__("r10") = 0;
    register long e __asm__("r8") = 0;
    long r;
    __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c), "r"(d), "r"(e) : "rcx", "r11", "memory");
    return r;
}

static void say(const char* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    sys3(__NR_write, 2, (long)text, (long)n);
}

void start(long* stack);

void start(long* stack) {
    const long argc = stack[0];
    char** argv = (char**)(stack + 1);
    char** envp = argv + argc + 1;
    int status = 2;
    if (argc < 2) {
        say("usage: nofsync PROGRAM [ARGS...]\n");
    } else {
        static struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0), /* no error: returns 0 */
        };
        static struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
        if (sys3(__NR_prctl, PR_SET_NO_NEW_PRIVS, 1, 0) != 0 ||
            sys3(__NR_prctl, PR_SET_SECCOMP, SECCOMP_MODE_FILTER, (long)&program) != 0) {
            say("nofsync: seccomp refused\n");
            status = 1;
        } else {
            sys3(__NR_execve, (long)argv[1], (long)(argv + 1), (long)envp);
            say("nofsync: cannot run the program\n");
            status = 127;
        }
    }
    sys3(__NR_exit_group, status, 0, 0);
}

__asm__(".globl _start\n"
        "_start:\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call start\n");
