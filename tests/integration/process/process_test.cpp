// The program as a whole: its window, its exit codes and its start-up failures, observed from
// outside through the X server (Xvfb) and the process's exit status and standard error.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/process/accessibility.hpp"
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
// The window's title over the sign-in page, and the starter project's name, in the two languages
// the page may pick from the system's.
const std::set<std::string> kSignInTitles = {"Вход — Корвейн Квома", "Sign in — Corvane Quoma"};
const std::set<std::string> kStarterProject = {"Знакомство с Квомой", "Getting to know Quoma"};
const std::set<std::string> kFirstCodeBox = {"Код 1", "Code 1"};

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

  void signal(int number) const { kill(pid_, number); }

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

  // Mapped top-level windows whose title is one of `titles`.
  std::vector<Window> find_any(const std::set<std::string>& titles) const {
    std::vector<Window> found;
    for (const std::string& title : titles) {
      const std::vector<Window> windows = find(title);
      found.insert(found.end(), windows.begin(), windows.end());
    }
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

// `command` with its standard output in the file `output`.
std::vector<std::string> with_output_to(const fs::path& output, std::vector<std::string> command) {
  command.insert(command.begin(), {"/bin/bash", "-c", "exec \"${@:2}\" >\"$1\"", "-", output});
  return command;
}

// The environment of a run whose window is read through the accessibility tree: the toolkit's
// bridge to it stays on.
std::vector<std::string> signing_in_environment(std::vector<std::string> env) {
  std::erase_if(env, [](const std::string& entry) { return entry.rfind("NO_AT_BRIDGE=", 0) == 0; });
  return env;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The code of the last "OTP <email> <code>" line in `output`, or "" before there is one.
std::string printed_code(const std::string& output, const std::string& email) {
  const std::regex line("^OTP " + std::regex_replace(email, std::regex(R"([.+])"), R"(\$&)") +
                        R"( (\d{6})$)");
  std::string code;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (std::regex_match(text, match, line)) code = match[1];
  }
  return code;
}

// The keys and the pointer, as a person uses them (xdotool through the X server's test input).
void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
void click(quoma::testing::ScreenPoint point) {
  xdotool("mousemove --sync " + std::to_string(point.x) + " " + std::to_string(point.y) +
          " click 1");
}
void type(const std::string& text) { xdotool("type --delay 60 '" + text + "'"); }
void press(const std::string& key) { xdotool("key --delay 60 " + key); }

// The code's first box, focused: keys typed before it has the focus would still go to the
// address field while the page moves on to the code.
bool first_code_box_focused(const quoma::testing::AccessibleObject& object) {
  return object.focused && object.role == ATSPI_ROLE_ENTRY && kFirstCodeBox.contains(object.name);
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

// What a new user does after `bash scripts/run.sh`: the sign-in page of the window takes an
// address, the service prints its code on the run's output, the code and the new account's form
// sign in, and the starter project shows. The program talks to the service on the ports it was
// built with, so the run gets those.
TEST_F(ProcessTest, RunScriptSignsInWithThePrintedCodeAndClosingTheWindowEndsBoth) {
  ASSERT_TRUE(QUOMA_PROGRAM_TRUSTS_LOCAL_SERVICE)
      << "the program of this build cannot reach the local service: configure it with "
         "-DQUOMA_TRUST_LOCAL_SERVICE=ON, as scripts/setup.sh does";
  const int service_port = QUOMA_BUILT_SERVICE_PORT;
  const int objects_port = QUOMA_BUILT_OBJECTS_PORT;
  for (int port : {service_port, objects_port}) {
    ASSERT_FALSE(port_answers(port))
        << "port " << port << " is taken; the program reaches its service only there";
  }
  const fs::path output = home_ / "run-stdout.txt";
  Program run(with_output_to(output, run_script_command()),
              signing_in_environment(run_script_environment(home_, service_port, objects_port)),
              home_ / "run-stderr.txt");
  const auto failure = [&] {
    return "output:\n" + read_text(output) + "\nerrors:\n" + run.error_output();
  };

  // The script builds nothing here, but it may end early (a service that cannot start).
  ASSERT_TRUE(wait_until(
      [&] { return !display_.find_any(kSignInTitles).empty() || run.wait_exit(0ms); }, 120s))
      << failure();
  const std::vector<Window> windows = display_.find_any(kSignInTitles);
  ASSERT_EQ(windows.size(), 1u) << failure();
  EXPECT_TRUE(port_answers(service_port));
  EXPECT_TRUE(port_answers(objects_port));
  EXPECT_NE(read_text(output).find("Sign-in codes appear below as: OTP <email> <code>\n"),
            std::string::npos)
      << failure();

  quoma::testing::Accessibility screen;
  const auto email_field = screen.wait_for(
      [](const auto& object) { return object.role == ATSPI_ROLE_ENTRY && object.centre; }, 60s);
  ASSERT_TRUE(email_field) << "no field on the sign-in page\n" << failure();
  const std::string email = "new.user@example.com";
  click(*email_field->centre);
  type(email);
  press("Return");

  std::string code;
  ASSERT_TRUE(wait_until(
      [&] {
        code = printed_code(read_text(output), email);
        return !code.empty();
      },
      60s))
      << "no code for " << email << " on the run's output\n"
      << failure();
  ASSERT_TRUE(screen.wait_for(first_code_box_focused, 60s)) << "the code's first box has no focus";
  type(code);

  // A new address is asked for its country, birth date and consent: the country comes first.
  ASSERT_TRUE(screen.wait_for(
      [](const auto& object) { return object.focused && object.role == ATSPI_ROLE_COMBO_BOX; },
      60s))
      << "the new account's form did not come\n"
      << failure();
  press("Down");  // the country (any)
  press("Tab");
  type("15");
  press("Tab");
  press("Down");  // the month (January)
  press("Tab");
  type("1990");  // Return in this field sends the form once the consent is given
  const auto consent = screen.wait_for(
      [](const auto& object) { return object.role == ATSPI_ROLE_CHECK_BOX && object.centre; }, 30s);
  ASSERT_TRUE(consent) << "the form has no consent box";
  click(*consent->centre);
  press("shift+Tab Return");

  ASSERT_TRUE(screen.wait_for(
      [](const auto& object) {
        return object.role == ATSPI_ROLE_HEADING && kStarterProject.contains(object.name);
      },
      120s))
      << "the starter project's heading did not show after signing in\n"
      << failure();
  EXPECT_TRUE(wait_until([&] { return display_.find_any(kSignInTitles).empty(); }, 30s))
      << "the window's title still names the sign-in page";

  display_.request_close(windows.front());
  EXPECT_EQ(run.wait_exit(30s), 0) << failure();
  EXPECT_FALSE(port_answers(service_port)) << "the service outlived the program";
  EXPECT_FALSE(port_answers(objects_port));
}

TEST_F(ProcessTest, RunScriptEndedBySignalEndsTheProgramAndTheServiceAtOnce) {
  const auto [service_port, objects_port] = free_ports();
  ASSERT_NE(service_port, 0);
  ASSERT_NE(objects_port, 0);
  Program run(run_script_command(), run_script_environment(home_, service_port, objects_port),
              home_ / "run-stderr.txt");
  ASSERT_TRUE(wait_until([&] { return !display_.find_any(kSignInTitles).empty(); }, 120s))
      << run.error_output();
  ASSERT_TRUE(wait_until([&] { return port_answers(service_port); }, 30s)) << run.error_output();

  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(30s), 143) << run.error_output();
  EXPECT_TRUE(wait_until([&] { return display_.find_any(kSignInTitles).empty(); }, 30s))
      << "the window outlived the run";
  EXPECT_FALSE(port_answers(service_port)) << "the service outlived the run";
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
