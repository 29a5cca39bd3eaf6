#pragma once

#include "tests/mounts/mounted_folder.h"

// A folder of this machine mounted with sshfs, as a NAS is: OpenSSH's
// sftp-server speaks SFTP on a socket of 127.0.0.1 that a listener of our
// own hands it, and sshfs connects there directly (-o directport), so no
// sshd, no key and no login are involved.
class SshfsFolder : public MountedFolder {
public:
    ~SshfsFolder() override;
    const char* kind() const override { return "sshfs"; }
    std::string mount(const std::string& scratch, const Files& files) override;
    std::string unmount() override;
    Files contents(std::string* error) override;
    bool writeBehind(const Files& files) override;

private:
    std::string startServer(const std::string& sftpServer, int* port);

    std::string scratch_;
    std::string served_;
    HelperProcess server_;
    HelperProcess sshfs_;
};
