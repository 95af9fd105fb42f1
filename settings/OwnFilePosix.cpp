/*
 * Opens the file first and then checks the descriptor, not the path, so a file swapped in between
 * cannot pass for the one checked.
 */
#include "OwnFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenOwnRegularFile(const std::string& path, std::string& refusal) {
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer; the S_ISREG test then turns the
    // FIFO away.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_uid != geteuid())
        refusal = "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if (ok && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        refusal = "group or others may write to it";
    if (!ok || !refusal.empty()) {
        close(fd);
        return -1;
    }
    return fd;
}
