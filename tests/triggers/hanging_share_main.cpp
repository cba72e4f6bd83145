// A file system that stops answering when told, as a network share does when the laptop leaves
// the network: `hanging_share <mount point>` mounts one folder, "inbox", that files can be made
// in. Lines on standard input steer it: "hang" holds every request from then on unanswered,
// "answer" answers them all and the ones after; a request held 30 s is answered all the same, so
// that a test whose own thread waits on the share fails instead of hanging. When standard input
// ends (the test is over, however it ended) it answers everything, unmounts and ends.
#define FUSE_USE_VERSION 312

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fuse.h>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

std::mutex mutex;
std::condition_variable answered;
bool hanging = false;
std::set<std::string> files;
struct fuse* mounted = nullptr;

/// Waits while the share hangs, at most 30 s.
void answerWhenTold() {
    std::unique_lock lock(mutex);
    answered.wait_for(lock, std::chrono::seconds(30), [] { return !hanging; });
}

void* init(fuse_conn_info*, fuse_config* config) {
    // Nothing is kept by the kernel: every look comes here, and hangs when the share does.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

int getattr(const char* path, struct stat* status, fuse_file_info*) {
    answerWhenTold();
    std::memset(status, 0, sizeof(*status));
    const std::string name = path;
    if (name == "/" || name == "/inbox") {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    const std::lock_guard lock(mutex);
    if (name.rfind("/inbox/", 0) == 0 && files.count(name.substr(7)) != 0) {
        status->st_mode = S_IFREG | 0644;
        status->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    answerWhenTold();
    const std::string name = path;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    if (name == "/") {
        fill(buffer, "inbox", nullptr, 0, fuse_fill_dir_flags{});
        return 0;
    }
    if (name != "/inbox") {
        return -ENOENT;
    }
    const std::lock_guard lock(mutex);
    for (const std::string& file : files) {
        fill(buffer, file.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
}

int create(const char* path, mode_t, fuse_file_info*) {
    answerWhenTold();
    const std::string name = path;
    if (name.rfind("/inbox/", 0) != 0 || name.find('/', 7) != std::string::npos) {
        return -EACCES;
    }
    const std::lock_guard lock(mutex);
    files.insert(name.substr(7));
    return 0;
}

int open(const char*, fuse_file_info*) {
    answerWhenTold();
    return 0;
}

int truncate(const char*, off_t, fuse_file_info*) {
    answerWhenTold();
    return 0;
}

int utimens(const char*, const struct timespec*, fuse_file_info*) {
    answerWhenTold();
    return 0;
}

void steer() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::lock_guard lock(mutex);
        hanging = line == "hang";
        answered.notify_all();
        std::cout << (hanging ? "hanging" : "answering") << std::endl;
    }
    {
        const std::lock_guard lock(mutex);
        hanging = false;
        answered.notify_all();
    }
    fuse_exit(mounted);
    fuse_unmount(mounted);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: hanging_share <mount point>\n";
        return 2;
    }
    fuse_operations operations{};
    operations.init = init;
    operations.getattr = getattr;
    operations.readdir = readdir;
    operations.create = create;
    operations.open = open;
    operations.truncate = truncate;
    operations.utimens = utimens;
    char program[] = "hanging_share";
    char* arguments[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    mounted = fuse_new(&args, &operations, sizeof(operations), nullptr);
    if (mounted == nullptr || fuse_mount(mounted, argv[1]) != 0) {
        std::cerr << "cannot mount " << argv[1] << "\n";
        return 1;
    }
    std::cout << "mounted" << std::endl;
    std::thread(steer).detach();
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 64);
    const int result = fuse_loop_mt(mounted, config);
    fuse_loop_cfg_destroy(config);
    fuse_destroy(mounted);
    return result == 0 ? 0 : 1;
}
