// totem-server as an administrator runs it: --version, the config file and
// the command line over it, what it refuses to start with, SIGHUP re-reading
// the token file, and log lines with one clock and, in the journal, a
// severity.
#include "tests/server/log_capture.h"
#include "tests/server/module_client.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

#include "platform/version.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

namespace totem::test {
namespace {

constexpr const char* kTokenA = "retaguarda-a-0123456789";
constexpr const char* kTokenB = "retaguarda-b-9876543210";

std::string CallWithToken(RawConnection& connection, const std::string& token) {
  connection.Send(PostRequest(kModulePath,
                              R"({"jsonrpc":"2.0","id":1,"method":"getFilial","params":[]})",
                              "Authorization: Bearer " + token + "\r\n"));
  return connection.ReadResponse();
}

// systemd's end of sd_notify: a datagram socket named by NOTIFY_SOCKET for
// the servers started while it lives.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    setenv("NOTIFY_SOCKET", path.c_str(), 1);
  }
  ~NotifySocket() {
    unsetenv("NOTIFY_SOCKET");
    close(fd_);
  }
  // The next message; "" after 10 s without one.
  std::string Next() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return "";
    char text[512];
    const ssize_t n = recv(fd_, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fd_;
};

// Waits, without a fixed sleep, for a log line holding text; false after 10 s.
bool WaitForLine(const LogCapture& log, const std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    for (const auto& line : log.Lines())
      if (line.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ServerCommandLine, VersionAndWhatItRefusesToStartWith) {
  TempDir dir;
  WriteFile(dir.File("typo.conf"),
            "db = sqlite:" + dir.File("t.db") + "\ntokenfile = /etc/totem/tokens\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "totem-server " + std::string(kVersion) + " (esquema "},
      {{}, 2, "falta a base de dados: dê --db"},
      {{"--listen", "127.0.0.1:0"}, 2, "falta a base de dados"},
      {{"--db", "postgresql://totem:segredo@127.0.0.1/totem"},
       2,
       "a senha da base não vai na linha de comando"},
      {{"--config", dir.File("nao-existe.conf")}, 2, "arquivo de configuração não encontrado"},
      {{"--config", dir.File("typo.conf")}, 2, "typo.conf: opção desconhecida: tokenfile"},
      {{"--db", "sqlite:" + dir.File("t.db"), "--workers", "0"},
       2,
       "--workers: deve estar entre 1 e 256"},
      {{"--db", "sqlite:" + dir.File("t.db"), "--poll-us", "5000"},
       2,
       "--poll-us: deve estar entre 0 e 1000"},
      {{"--db", "sqlite:" + dir.File("t.db"), "--no-such-option"},
       2,
       "opção desconhecida: --no-such-option"},
      {{"export", "filiais", "--db", "sqlite:" + dir.File("t.db")}, 2, "export sabe exportar só"},
  };
  // A refusal is one line of the log, with its time.
  const std::regex logLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z totem-server: [^\n]*\n)");
  for (const auto& c : cases) {
    std::string output;
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ServerProcess::RunTool(c.args, &output), c.code) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    if (c.code == 2) {
      EXPECT_TRUE(std::regex_match(output, logLine)) << output;
    }
    EXPECT_EQ(output.find("segredo"), std::string::npos) << output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.db"))) << "a refused start created the database";
}

TEST(ServerConfigFile, HoldsTheOptionsAndTheCommandLineOverridesIt) {
  TempDir dir;
  auto db = TestDatabase::Create(dir, "totem");
  WriteFile(dir.File("tokens"), std::string("retaguarda ") + kTokenA + "\n");
  WriteFile(dir.File("totem-server.conf"),
            "# as the package ships it\n"
            "db = sqlite:/nao/existe/totem.db\n"
            "demo = true\n"
            "token-file = " +
                dir.File("tokens") +
                "\n"
                "trusted-proxy = [10.0.0.4, 10.0.0.5]\n"
                "workers = 2\n"
                "poll-us = 0\n");
  // ServerProcess gives --db and --listen on the command line.
  ServerProcess server(ServerOn(db->Address(), false, {"--config", dir.File("totem-server.conf")}));
  RawConnection refused(server.Host(), server.Port());
  EXPECT_EQ(StatusOf(CallWithToken(refused, "sem-token-valido-123")), 401);
  RawConnection connection(server.Host(), server.Port());
  const std::string answer = CallWithToken(connection, kTokenA);
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_NE(BodyOf(answer).find("0001"), std::string::npos)
      << "the demo chain, from the file's demo = true";

  // A command takes its database from the file alone.
  // (Quoted: a PostgreSQL address may hold spaces.)
  WriteFile(dir.File("so-a-base.conf"), "db = \"" + db->Address() + "\"\n");
  std::string output;
  EXPECT_EQ(ServerProcess::RunTool({"export", "parametros", "--config", dir.File("so-a-base.conf")},
                                   &output),
            0)
      << output;
  EXPECT_NE(output.find("\n0001,001,"), std::string::npos) << output;
}

TEST(TokenReload, SighupReadsTheTokenFileAgainKeepingConnectionsAndTellsSystemd) {
  TempDir dir;
  auto db = TestDatabase::Create(dir, "totem");
  const std::string tokens = dir.File("tokens");
  WriteFile(tokens, std::string("a ") + kTokenA + "\n");
  LogCapture log(dir.File("server.log"));
  NotifySocket systemd(dir.File("notify"));
  ServerProcess server(ServerOn(db->Address(), true, {"--token-file", tokens}));
  log.Restore();
  EXPECT_EQ(systemd.Next(),
            "READY=1\nSTATUS=atendendo em 127.0.0.1:" + std::to_string(server.Port()));
  RawConnection connection(server.Host(), server.Port());
  ASSERT_EQ(StatusOf(CallWithToken(connection, kTokenA)), 200);

  WriteFile(tokens, std::string("b ") + kTokenB + " escrita 0002\n");
  kill(server.Pid(), SIGHUP);
  EXPECT_EQ(systemd.Next(), "RELOADING=1");
  EXPECT_EQ(systemd.Next(), "READY=1");
  ASSERT_TRUE(WaitForLine(log, "tokens relidos: 1 em " + tokens));
  // The connection opened before the reload goes on, under the new tokens
  // and what they reach.
  const std::string branches = CallWithToken(connection, kTokenB);
  EXPECT_EQ(StatusOf(branches), 200);
  EXPECT_NE(BodyOf(branches).find("\"0002\""), std::string::npos) << branches;
  EXPECT_EQ(BodyOf(branches).find("\"0001\""), std::string::npos) << branches;
  EXPECT_EQ(StatusOf(CallWithToken(connection, kTokenA)), 401);

  // A file that cannot be used keeps the tokens in force, and their reach.
  WriteFile(tokens, std::string("b ") + kTokenB + " escrita 0002,\n");
  kill(server.Pid(), SIGHUP);
  ASSERT_TRUE(WaitForLine(log, "os tokens em uso continuam valendo"));
  RawConnection later(server.Host(), server.Port());
  const std::string still = CallWithToken(later, kTokenB);
  EXPECT_EQ(StatusOf(still), 200);
  EXPECT_EQ(BodyOf(still).find("\"0001\""), std::string::npos) << still;
  EXPECT_EQ(server.Terminate(), 0);
  EXPECT_EQ(systemd.Next(), "RELOADING=1");
  EXPECT_EQ(systemd.Next(), "READY=1");
  EXPECT_EQ(systemd.Next(), "STOPPING=1");
}

TEST(ServerLog, OneClockForEveryLineAndSeveritiesForTheJournal) {
  TempDir dir;
  auto db = TestDatabase::Create(dir, "totem");
  const std::string path = dir.File("server.log");
  // Readable by all: the server warns.
  WriteFile(dir.File("tokens"), std::string("a ") + kTokenA + "\n");
  chmod(dir.File("tokens").c_str(), 0644);
  std::vector<std::vector<std::string>> runs;
  for (bool journal : {false, true}) {
    std::filesystem::remove(path);
    LogCapture log(path);
    // systemd names the journal stream it gives a service by device and inode.
    struct stat info {};
    stat(path.c_str(), &info);
    if (journal)
      setenv("JOURNAL_STREAM",
             (std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)).c_str(), 1);
    {
      ServerProcess server(
          ServerOn(db->Address(), true,
                   {"--token-file", dir.File("tokens"), journal ? "--no-call-log" : "--call-log"}));
      ModuleClient client(server.Host(), server.Port());
      client.Http().set_bearer_token_auth(kTokenA);
      client.Envelope("getFilial", {});
    }
    unsetenv("JOURNAL_STREAM");
    log.Restore();
    runs.push_back(log.Lines());
  }
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";
  const std::regex started(stamp + " totem-server: totem-server " + std::string(kVersion) +
                           R"( \(esquema \d+\); .*)");
  const std::regex operatorLine(stamp + " totem-server: .*");
  auto count = [](const std::vector<std::string>& lines, const std::regex& pattern) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return std::regex_match(l, pattern); });
  };
  const auto& plain = runs[0];
  EXPECT_EQ(count(plain, started), 1);
  EXPECT_EQ(count(plain, std::regex("ts=.*method=getFilial.*")), 1);
  EXPECT_EQ(count(plain, operatorLine) + count(plain, std::regex("ts=.*")),
            static_cast<long>(plain.size()));

  const auto& journal = runs[1];
  EXPECT_EQ(count(journal, std::regex("<6>" + stamp + " totem-server: totem-server .*")), 1);
  EXPECT_EQ(count(journal, std::regex("<4>" + stamp +
                                      " totem-server: o arquivo de tokens .* pode ser lido .*")),
            1);
  EXPECT_EQ(
      count(journal, std::regex("<6>" + stamp + " totem-server: log por chamada desligado.*")), 1);
  EXPECT_EQ(count(journal, std::regex(".*ts=.*")), 0) << "the call log was turned off";
  EXPECT_EQ(count(journal, std::regex("<[346]>.*")), static_cast<long>(journal.size()))
      << testing::PrintToString(journal);
}

}  // namespace
}  // namespace totem::test
