#include "tests/mounts/sshfs_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

SshfsFolder::~SshfsFolder() { unmount(); }

std::string SshfsFolder::mount(const std::string& scratch, const Files& files)
{
    std::string sftpServer, sshfs;
    for (const auto& missing : {needTool("sftp-server", "openssh-sftp-server", &sftpServer),
                                needTool("sshfs", "sshfs", &sshfs)})
        if (!missing.empty())
            return missing;
    scratch_ = scratch;
    served_ = scratch + "/served/";
    std::filesystem::create_directory(served_);
    writeFiles(served_, files);
    if (auto error = makeMountPoint(scratch); !error.empty())
        return error;
    int port = 0;
    if (auto error = startServer(sftpServer, &port); !error.empty())
        return error;
    if (!sshfs_.start({sshfs, "-f", "-o", "directport=" + std::to_string(port),
                       "localhost:" + served_.substr(0, served_.size() - 1),
                       mountPoint_.substr(0, mountPoint_.size() - 1)},
                      scratch + "/sshfs.log"))
        return "cannot start sshfs";
    return waitForMount(sshfs_);
}

// The port is bound before the server starts, so sshfs cannot come too
// early, and the system's choice of port 0 cannot clash with another's.
// The server serves the first connection and ends with it.
std::string SshfsFolder::startServer(const std::string& sftpServer, int* port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        if (listener >= 0)
            ::close(listener);
        return "cannot listen on 127.0.0.1: " + why;
    }
    *port = ntohs(address.sin_port);
    const bool started = server_.start({sftpServer, "-e"}, scratch_ + "/sftp-server.log", [listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            ::_exit(126);
        // sftp-server answers some requests with two writes; held back by
        // Nagle until the client's delayed ACK, each such answer would
        // take 40 ms on a bare TCP socket. ssh's own channel does not
        // wait so.
        const int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::dup2(connection, 0);
        ::dup2(connection, 1);
    });
    ::close(listener);
    return started ? std::string() : "cannot start " + sftpServer;
}

std::string SshfsFolder::unmount()
{
    std::string error = unmountAndEnd(sshfs_);
    server_.stop(5000);
    return error;
}

Files SshfsFolder::contents(std::string*) { return filesBelow(served_); }

bool SshfsFolder::writeBehind(const Files& files)
{
    writeFiles(served_, files);
    return true;
}
