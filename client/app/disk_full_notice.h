#pragma once
// The client's own word when it cannot write for want of disk space: a message
// naming what was not saved and the space left, at most once a minute.
#include <cstdint>
#include <string>

// The message (GBK): `what` is what could not be written ("页面", "数据").
std::string DiskFullNoticeText(const std::string& what, std::uint64_t freeBytes);
// Shows it (user-interface thread), unless one was shown in the last minute.
void SayDiskFull(const std::string& what);
// Every full-disk error of the client's own database writes says so, on the
// user-interface thread, whichever thread met it.
void InstallDiskFullNotice();
