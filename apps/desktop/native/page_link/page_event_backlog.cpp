#include "page_link/page_event_backlog.h"

#include <algorithm>

namespace korvane::desktop {

bool PageEventBacklog::wake() {
  const bool was_idle = !busy_;
  busy_ = true;
  return was_idle;
}

void PageEventBacklog::push_or_forget(Entry entry, std::unordered_map<std::string, std::uint64_t>& numbers,
                                      std::unordered_map<std::string, std::uint64_t>::iterator number) {
  try {
    waiting_.push_back(std::move(entry));
  } catch (...) {
    numbers.erase(number);
    throw;
  }
}

bool PageEventBacklog::add(std::string name, std::string payload) {
  std::lock_guard hold(lock_);
  waiting_.push_back(Entry{PageEvent{std::move(name), std::move(payload)}, {}, {}});
  return wake();
}

bool PageEventBacklog::add_step(std::string_view workbook, std::string name, std::string payload) {
  std::lock_guard hold(lock_);
  std::string key(workbook);
  if (auto found = waiting_steps_.find(key); found != waiting_steps_.end()) {
    // Replaced where it stands: the workbook's events keep their order, as
    // its final event cannot have come yet.
    Entry& waiting = waiting_[found->second - front_number_];
    waiting.event = PageEvent{std::move(name), std::move(payload)};
    return wake();
  }
  Entry entry{PageEvent{std::move(name), std::move(payload)}, {}, key};
  const auto slot = waiting_steps_.emplace(std::move(key), front_number_ + waiting_.size()).first;
  // A step that cannot wait leaves no slot behind: a later step of its
  // workbook would replace whatever event took that slot.
  push_or_forget(std::move(entry), waiting_steps_, slot);
  return wake();
}

bool PageEventBacklog::add_latest(std::string name, std::string payload) {
  std::lock_guard hold(lock_);
  const std::uint64_t number = front_number_ + waiting_.size();
  const auto [latest, added] = waiting_latest_.try_emplace(name, number);
  if (added) {
    push_or_forget(Entry{PageEvent{std::move(name), std::move(payload)}, {}, {}}, waiting_latest_, latest);
    return wake();
  }
  // The waiting one gives way only once its successor waits.
  waiting_.push_back(Entry{PageEvent{std::move(name), std::move(payload)}, {}, {}});
  waiting_[latest->second - front_number_].dropped = true;
  latest->second = number;
  return wake();
}

bool PageEventBacklog::add_reply(std::function<void()> reply) {
  std::lock_guard hold(lock_);
  waiting_.push_back(Entry{{}, std::move(reply), {}});
  // A step or latest event sent after the reply must not land before it.
  waiting_steps_.clear();
  waiting_latest_.clear();
  return wake();
}

std::optional<PageDelivery> PageEventBacklog::take(std::size_t max_events) {
  std::lock_guard hold(lock_);
  if (waiting_.empty()) {
    busy_ = false;
    return std::nullopt;
  }
  PageDelivery delivery;
  const std::size_t limit = std::max<std::size_t>(max_events, 1);
  // Room for the whole delivery first: once entries leave the backlog,
  // nothing may fail and lose them.
  delivery.events.reserve(std::min(limit, waiting_.size()));
  while (!waiting_.empty() && delivery.events.size() < limit) {
    Entry entry = std::move(waiting_.front());
    waiting_.pop_front();
    const std::uint64_t number = front_number_++;
    if (entry.reply) {
      delivery.reply = std::move(entry.reply);
      break;
    }
    if (entry.dropped) continue;
    // Once on its way, a step or latest event is no longer replaced.
    if (auto found = waiting_steps_.find(entry.step_of); found != waiting_steps_.end() && found->second == number) {
      waiting_steps_.erase(found);
    }
    if (auto found = waiting_latest_.find(entry.event.name);
        found != waiting_latest_.end() && found->second == number) {
      waiting_latest_.erase(found);
    }
    delivery.events.push_back(std::move(entry.event));
  }
  return delivery;
}

}  // namespace korvane::desktop
