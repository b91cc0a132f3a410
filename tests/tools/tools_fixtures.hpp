// GeoNames rows for the converter's tests, and a way to run the converter itself.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::gazetteer::testing {

// The dump's row for Bonn, as published.
inline const std::string kBonnRow =
    "2946447\tBonn\tBonn\tBNJ,Bon,Bona,Bonn,\xCE\x92\xCF\x8C\xCE\xBD\xCE\xBD\xCE\xB7\t50.73438\t"
    "7.09549\tP\tPPLA3\tDE\t\t07\t053\t05314\t05314000\t330579\t\t64\tEurope/Berlin\t2023-02-06";

struct Place {
  std::string id = "1";
  std::string name = "Somewhere";
  std::string ascii = "Somewhere";
  std::string alternate = "";
  std::string latitude = "1.5";
  std::string longitude = "2.5";
  std::string country = "DE";
  std::string feature_class = "P";
  std::string population = "500";
};

// A row of 19 columns.
inline std::string GeonamesLine(const Place& p) {
  const std::string columns[] = {p.id,
                                 p.name,
                                 p.ascii,
                                 p.alternate,
                                 p.latitude,
                                 p.longitude,
                                 p.feature_class,
                                 "PPL",
                                 p.country,
                                 "",
                                 "01",
                                 "",
                                 "",
                                 "",
                                 p.population,
                                 "",
                                 "100",
                                 "Europe/Berlin",
                                 "2024-01-01"};
  std::string row = columns[0];
  for (std::size_t i = 1; i < std::size(columns); ++i) row += "\t" + columns[i];
  return row;
}

// A row of GeoNames' alternate-names table (10 columns).
struct AlternateName {
  std::string geonameid;
  std::string language;
  std::string name;
  bool preferred = false;
  bool short_name = false;
  bool colloquial = false;
  bool historic = false;
};

inline std::string AlternateNameLine(const AlternateName& a) {
  static int next_id = 1;
  const auto flag = [](bool set) { return set ? "1" : ""; };
  return std::to_string(next_id++) + "\t" + a.geonameid + "\t" + a.language + "\t" + a.name + "\t" +
         flag(a.preferred) + "\t" + flag(a.short_name) + "\t" + flag(a.colloquial) + "\t" +
         flag(a.historic) + "\t\t";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A directory of its own for one test, removed afterwards. It stands in a folder of its
// own in the temporary directory, beside the files a test keeps outside it (the
// converter's standard error), so that those go with it even when the test stops early.
class ScratchDir {
 public:
  ScratchDir() {
    std::string name =
        (std::filesystem::temp_directory_path() / "mirelka-gazetteer-test.XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = name;
    path_ = base_ + "/work";
    if (::mkdir(path_.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
  }
  ~ScratchDir() { (void)std::system(("rm -rf '" + base_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names in the directory, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::istringstream list(Capture("ls -A '" + path_ + "'"));
    for (std::string n; std::getline(list, n);) names.push_back(n);
    return names;
  }

 private:
  static std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }
  std::string base_;
  std::string path_;
};

// The count in the summary row that starts with `label`, or -1.
inline long SummaryCount(const std::string& err, const std::string& label) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, label.size(), label) != 0) continue;
    const std::size_t digits = line.find_last_not_of("0123456789");
    if (digits + 1 < line.size() && line[digits] == ' ') return std::stol(line.substr(digits + 1));
  }
  return -1;
}

struct ToolRun {
  int exit_code = -1;  // -1 when it died by a signal
  int signal = 0;
  std::string err;
};

struct ToolOptions {
  std::string cwd;
  std::string stdin_path = "/dev/null";
  rlim_t file_size_limit = RLIM_INFINITY;
  int umask = -1;  // the test's own unless set
};

// Starts the converter in `cwd` with `args`; standard error goes to `err_path`.
inline pid_t StartTool(const std::vector<std::string>& args, const ToolOptions& options,
                       const std::string& err_path, int stdin_fd = -1) {
  // Under qemu-user (the cross builds' tests), which cannot start a program of another
  // processor by itself, the converter is started through the same emulator.
  const char* const emulator_name = std::getenv("MIRELKA_TEST_EMULATOR");
  std::string emulator = emulator_name != nullptr ? emulator_name : "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(options.cwd.c_str()) != 0) ::_exit(125);
    if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
    const int in = stdin_fd >= 0 ? stdin_fd : ::open(options.stdin_path.c_str(), O_RDONLY);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(err, 2);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    if (options.file_size_limit != RLIM_INFINITY) {
      const rlimit size{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
    }
    std::vector<char*> argv;
    if (!emulator.empty()) argv.push_back(emulator.data());
    std::string binary = MIRELKA_GAZETTEER_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

inline ToolRun WaitTool(pid_t pid, const std::string& err_path) {
  ToolRun run;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.err = ReadFile(err_path);
  return run;
}

// Runs the converter with `input` written into a pipe on its standard input.
inline ToolRun RunToolOnPipe(const std::vector<std::string>& args, const ToolOptions& options,
                             const std::string& input) {
  const std::string err_path = options.cwd + ".stderr";
  int fds[2];
  // Close-on-exec, so that the converter holds no write end and sees the end of the input
  // (pipe and fcntl rather than pipe2, which not every system has).
  if (::pipe(fds) != 0) return {};
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  const pid_t pid = StartTool(args, options, err_path, fds[0]);
  ::close(fds[0]);
  // A converter that stops reading early must not end the test by SIGPIPE.
  struct sigaction no_pipe {};
  struct sigaction old {};
  no_pipe.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &no_pipe, &old);
  for (std::size_t at = 0; at < input.size();) {
    const ssize_t n = ::write(fds[1], input.data() + at, input.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &old, nullptr);
  ToolRun run = WaitTool(pid, err_path);
  ::unlink(err_path.c_str());
  return run;
}

inline ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options) {
  // Beside the directory, so that the directory holds only what the converter made.
  const std::string err_path = options.cwd + ".stderr";
  ToolRun run = WaitTool(StartTool(args, options, err_path), err_path);
  ::unlink(err_path.c_str());
  return run;
}

}  // namespace mirelka::gazetteer::testing
