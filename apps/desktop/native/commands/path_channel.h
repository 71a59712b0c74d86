// A one-message channel for the chooser's list of paths: the main thread
// sends, a background task waits.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

using PathList = std::vector<std::string>;

class PathChannel {
 public:
  class Sender;
  // A fresh channel: its sending end and the receiving end.
  static std::pair<Sender, PathChannel> open();

  // Waits with no time limit until the list arrives; nullopt when the
  // sending end was dropped without sending.
  std::optional<PathList> receive();

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<PathList> list;
    bool closed = false;
  };
  explicit PathChannel(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;

 public:
  // Move-only; dropping it unsent closes the channel.
  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    Sender(const Sender&) = delete;
    ~Sender();
    // Sends the list; later sends do nothing.
    void send(PathList list);

   private:
    friend class PathChannel;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };
};

}  // namespace korvane::desktop
