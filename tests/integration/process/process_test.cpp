// The program as a whole: its window, its exit codes and its start-up failures, observed from
// outside through the X server (Xvfb) and the process's exit status and standard error.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/probe_process.hpp"

// Xlib last: its macros (None, Bool, Status) clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = "Корвейн Квома";
constexpr const char* kDialogTitle = "Corvane Quoma";

// A child process with its standard error in a file; by default the program as a user with its
// own HOME and XDG folders.
class Program {
 public:
  Program(const char* binary, const fs::path& home)
      : Program({binary}, quoma::testing::user_environment(home), home / "stderr.txt") {}
  Program(std::vector<std::string> args, std::vector<std::string> env, fs::path stderr_path)
      : stderr_path_(std::move(stderr_path)),
        pid_(quoma::testing::spawn_process(std::move(args), std::move(env), stderr_path_)) {}
  ~Program() {
    if (!exit_code_) quoma::testing::stop_program(pid_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The exit code, waiting up to `timeout`; nullopt if it is still running.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    if (!exit_code_) exit_code_ = quoma::testing::wait_exit(pid_, timeout);
    return exit_code_;
  }

  std::string error_output() const {
    std::ifstream in(stderr_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path stderr_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// A window can go away between being listed and being read (the program makes and drops windows
// while it starts): the error that causes is ignored instead of ending the test process.
int ignore_x_error(::Display*, XErrorEvent*) { return 0; }

class Display {
 public:
  Display() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_error); }
  ~Display() {
    if (display_) XCloseDisplay(display_);
  }
  ::Display* get() const { return display_; }

  std::string title_of(Window window) const {
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
  }

  // Mapped top-level windows whose title is `title`.
  std::vector<Window> find(const std::string& title) const {
    std::vector<Window> found;
    Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
      if (attributes.map_state == IsViewable && title_of(children[i]) == title) {
        found.push_back(children[i]);
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::optional<Window> wait_for(const std::string& title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto windows = find(title);
      if (!windows.empty()) return windows.front();
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Asks the window to close, as a window manager's close button does.
  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  ::Display* display_;
};

// A loopback TCP socket, closed with the object.
class Socket {
 public:
  Socket() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Listens on `port` (0: one the kernel picks) and answers the port, or 0 on failure.
  int listen_on(int port) {
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return 0;
    }
    return ntohs(address.sin_port);
  }

  bool connect_to(int port) {
    sockaddr_in address = loopback(port);
    return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  int fd_;
};

bool port_answers(int port) { return Socket().connect_to(port); }

template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The environment scripts/run.sh gets here: a new user's, with ports of its own and without the
// set-up step the test command has already run.
std::vector<std::string> run_script_environment(const fs::path& home, int service_port,
                                                int objects_port) {
  std::vector<std::string> env = quoma::testing::user_environment(home);
  env.push_back("QUOMA_BUILD_DIR=" QUOMA_BINARY_DIR);
  env.push_back("QUOMA_SKIP_SETUP=1");
  env.push_back("QUOMA_SERVICE_PORT=" + std::to_string(service_port));
  env.push_back("QUOMA_OBJECTS_PORT=" + std::to_string(objects_port));
  env.push_back("QUOMA_DEV_DATA=" + (home / "dev").string());
  return env;
}

std::vector<std::string> run_script_command() {
  return {"/bin/bash", QUOMA_SOURCE_DIR "/scripts/run.sh"};
}

// Two distinct ports that were free a moment ago.
std::pair<int, int> free_ports() {
  Socket first, second;
  return {first.listen_on(0), second.listen_on(0)};
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.empty());
    ASSERT_NE(display_.get(), nullptr) << "no X display";
  }

  quoma::testing::TemporaryFolder folder_{"quoma-process"};
  const fs::path& home_ = folder_.path();
  Display display_;
};

TEST_F(ProcessTest, OneCentredMainWindowAndExitZeroWhenItCloses) {
  Program program(QUOMA_PROBE_BINARY, home_);
  auto window = display_.wait_for(kMainTitle, 30s);
  ASSERT_TRUE(window) << program.error_output();
  EXPECT_EQ(display_.find(kMainTitle).size(), 1u);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_.get(), *window, &attributes));
  EXPECT_EQ(attributes.width, 1180);
  EXPECT_EQ(attributes.height, 800);
  const Screen* screen = attributes.screen;
  EXPECT_EQ(attributes.x, (WidthOfScreen(screen) - 1180) / 2);
  EXPECT_EQ(attributes.y, (HeightOfScreen(screen) - 800) / 2);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display_.get(), *window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 360);
  EXPECT_EQ(hints.min_height, 480);
  EXPECT_TRUE(fs::is_directory(home_ / "data" / "Corvane" / "Quoma"));

  display_.request_close(*window);
  EXPECT_EQ(program.wait_exit(20s), 0) << program.error_output();
}

TEST_F(ProcessTest, FailingConfigurationExitsWith101BeforeAnyWindow) {
  Program program(QUOMA_FAILING_CONFIG_BINARY, home_);
  EXPECT_EQ(program.wait_exit(20s), 101);
  std::string errors = program.error_output();
  EXPECT_NE(errors.find("malformed built-in version"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the creation of the generated application context panicked\n"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(display_.find(kMainTitle).empty());
  EXPECT_FALSE(fs::exists(home_ / "data" / "Corvane"));
}

TEST_F(ProcessTest, DataFolderThatIsAFileShowsTheDialogThenExitsWith101) {
  fs::create_directories(home_ / "data" / "Corvane");
  std::ofstream(home_ / "data" / "Corvane" / "Quoma") << "not a folder";
  Program program(QUOMA_PROBE_BINARY, home_);
  auto dialog = display_.wait_for(kDialogTitle, 30s);
  ASSERT_TRUE(dialog) << program.error_output();
  EXPECT_TRUE(display_.find(kMainTitle).empty());
  EXPECT_EQ(program.wait_exit(500ms), std::nullopt);  // held until the dialog is closed

  std::string command = "xdotool mousemove --window " + std::to_string(*dialog) +
                        " 20 20 key --clearmodifiers Return";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(program.wait_exit(20s), 101);
  std::string errors = program.error_output();
  EXPECT_NE(errors.find("profile path is not a directory"), std::string::npos) << errors;
  EXPECT_TRUE(display_.find(kMainTitle).empty());
}

TEST_F(ProcessTest, RunScriptOpensTheWindowWithTheServiceAndClosingItEndsBoth) {
  const auto [service_port, objects_port] = free_ports();
  ASSERT_NE(service_port, 0);
  ASSERT_NE(objects_port, 0);
  Program run(run_script_command(), run_script_environment(home_, service_port, objects_port),
              home_ / "run-stderr.txt");

  // The script builds nothing here, but it may end early (a service that cannot start).
  ASSERT_TRUE(
      wait_until([&] { return !display_.find(kMainTitle).empty() || run.wait_exit(0ms); }, 60s));
  const std::vector<Window> windows = display_.find(kMainTitle);
  ASSERT_EQ(windows.size(), 1u) << run.error_output();
  EXPECT_TRUE(wait_until([&] { return port_answers(service_port); }, 30s)) << run.error_output();
  EXPECT_TRUE(port_answers(objects_port));

  display_.request_close(windows.front());
  EXPECT_EQ(run.wait_exit(30s), 0) << run.error_output();
  EXPECT_FALSE(port_answers(service_port)) << "the service outlived the program";
  EXPECT_FALSE(port_answers(objects_port));
}

TEST_F(ProcessTest, RunScriptRefusesAPortAnotherServiceHoldsAndOpensNoWindow) {
  Socket stale;
  const int stale_port = stale.listen_on(0);
  ASSERT_NE(stale_port, 0);
  const int objects_port = free_ports().first;
  Program run(run_script_command(), run_script_environment(home_, stale_port, objects_port),
              home_ / "run-stderr.txt");

  EXPECT_EQ(run.wait_exit(30s), 1);
  EXPECT_NE(run.error_output().find("port " + std::to_string(stale_port) + " is already in use"),
            std::string::npos)
      << run.error_output();
  EXPECT_TRUE(display_.find(kMainTitle).empty());
  EXPECT_FALSE(port_answers(objects_port));
}

}  // namespace
