/*
 * Lets a test send commands through the real router without a window and look at the answers.
 * make_call builds a call, send dispatches it and runs the queue on the test thread until the
 * reply arrives, and answer_of shortens the outcome to one string. The fakes are shared with the
 * command host, so a test sets their results before sending and reads their logs afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "src/framework/router.hpp"
#include "src/lib/commands.hpp"
#include "support/fake_services.hpp"
#include "support/memory_credential_store.hpp"
#include "support/test_main_queue.hpp"

namespace quoma::testing {

// The router is built with this key and make_call puts the same one into its calls; a test can
// overwrite the call's key before sending.
inline constexpr const char* kInvokeKey = "0123456789abcdef0123456789abcdef";

// A router over the program's permission table and fake services, with the test thread as the
// main thread.
class ChannelTest : public ::testing::Test {
 protected:
  struct Outcome {
    bool answered = false;
    framework::Answer answer;
    // Compared with the test's own thread id, this shows whether the reply was delivered on the
    // main thread.
    std::thread::id answered_on;
  };

  // The host receives copies of the shared pointers. Changing a fake's fields reaches the
  // commands, but assigning a new object to a member here afterwards does not.
  ChannelTest() {
    CommandHost host;
    host.runtime = runtime;
    host.credentials = store;
    host.backups = backups;
    host.transfers = transfers;
    host.reminders = reminders;
    host.backup_queue = std::make_shared<framework::Strand>(*runtime);
    router = std::make_unique<framework::Router>(
        kInvokeKey, config::make_app_permission_authority(native_command_names()), plugins,
        native_dispatch(host));
  }

  static framework::Payload json(std::string text) { return framework::JsonText{std::move(text)}; }
  static framework::Payload bytes() { return framework::Bytes{{1, 2, 3}}; }

  framework::Call make_call(std::string cmd, framework::Payload payload) {
    framework::Call call;
    call.cmd = std::move(cmd);
    call.payload = std::move(payload);
    call.window = "main";
    call.webview = "main";
    call.origin = config::Origin::local();
    call.key = kInvokeKey;
    return call;
  }

  // Dispatches and waits for the answer; nullopt when the call was dropped.
  std::optional<Outcome> send(framework::Call call) {
    // Shared with the callback because a reply may still arrive after send has given up waiting; a
    // captured local would be gone by then.
    auto outcome = std::make_shared<Outcome>();
    framework::Reply reply(
        [outcome](framework::Answer answer) {
          outcome->answered = true;
          outcome->answer = std::move(answer);
          outcome->answered_on = std::this_thread::get_id();
        },
        queue);
    if (!router->dispatch(std::move(call), reply)) return std::nullopt;
    EXPECT_TRUE(queue->run_until([&] { return outcome->answered; })) << "no answer";
    return *outcome;
  }

  std::optional<Outcome> send(std::string cmd, framework::Payload payload = JsonText{"{}"}) {
    return send(make_call(std::move(cmd), std::move(payload)));
  }

  // The answer's value as JSON, prefixed with "ok " or "err " for compact expectations.
  std::string answer_of(std::string cmd, framework::Payload payload = JsonText{"{}"}) {
    std::optional<Outcome> outcome = send(std::move(cmd), std::move(payload));
    if (!outcome) return "dropped";
    const nlohmann::json value = outcome->answer.as_json();
    // Only an error string loses its JSON quotes: an error text busy gives err busy, while a
    // successful string busy gives ok "busy".
    return (outcome->answer.ok ? "ok " : "err ") +
           (value.is_string() && !outcome->answer.ok ? value.get<std::string>() : value.dump());
  }

  using JsonText = framework::JsonText;

  std::shared_ptr<TestMainQueue> queue = std::make_shared<TestMainQueue>();
  std::shared_ptr<framework::TaskRuntime> runtime =
      std::make_shared<framework::TaskRuntime>(framework::TaskRuntime::Options{2, 64});
  std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<FakeBackupService> backups = std::make_shared<FakeBackupService>();
  std::shared_ptr<FakeTransferService> transfers = std::make_shared<FakeTransferService>();
  std::shared_ptr<FakeReminderService> reminders = std::make_shared<FakeReminderService>();
  std::shared_ptr<framework::PluginRegistry> plugins =
      std::make_shared<framework::PluginRegistry>();
  // Declared last, so it is destroyed before the services and the queue.
  std::unique_ptr<framework::Router> router;
};

}  // namespace quoma::testing
