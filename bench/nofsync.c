/* LD_PRELOAD shim for the benchmark only: fsync and fdatasync succeed at once,
 * to show what durability costs the converter. */
int fsync(int fd) {
    (void)fd;
    return 0;
}

int fdatasync(int fd) {
    (void)fd;
    return 0;
}
