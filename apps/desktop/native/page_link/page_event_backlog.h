// Events on their way to the page, and the replies that must follow them.
//
// The page takes events in deliveries, one at a time: while one is with the
// page, later events wait here. A page that lags therefore gets fewer,
// larger deliveries instead of one script per event, and the steps that
// only say how far a workbook has come are merged: a workbook's step that
// still waits is replaced by its next step. So are the events that only say
// how far the whole run has come ("batch-progress"): a waiting one goes, and
// its successor leaves after the events that came before it. Nothing else
// is ever dropped or reordered: a workbook's start and final events, every
// other event and every reply leave in the order they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane::desktop {

struct PageEvent {
  std::string name;
  std::string payload;  // JSON
  friend bool operator==(const PageEvent&, const PageEvent&) = default;
};

// What the page gets in one go: events in the order they were sent, then
// at most one reply, which is sent once the page has run those events.
struct PageDelivery {
  std::vector<PageEvent> events;
  std::function<void()> reply;  // empty when no reply follows
};

// Safe to use from any thread. The add functions answer true when the
// backlog was idle: the caller must then see that take() is called (on the
// main thread) until it answers nothing, which makes the backlog idle again.
// When memory runs out, every function throws std::bad_alloc and leaves the
// backlog exactly as it was: nothing added, dropped, taken or woken.
class PageEventBacklog {
 public:
  // An event that is always delivered.
  bool add(std::string name, std::string payload);
  // A step of `workbook` between its start and its end: while it waits it
  // is replaced in place by the workbook's next step. A workbook's steps
  // must come after its start and before its final event.
  bool add_step(std::string_view workbook, std::string name, std::string payload);
  // An event of which only the latest matters: a waiting event of the same
  // name is dropped, and this one waits last.
  bool add_latest(std::string name, std::string payload);
  // A reply, run once every event added before it has been delivered.
  // Steps and latest events added after it never replace those before it.
  bool add_reply(std::function<void()> reply);

  // The next delivery: waiting events up to `max_events` (at least one),
  // ending early with the first waiting reply. Nothing when nothing waits.
  std::optional<PageDelivery> take(std::size_t max_events);

 private:
  struct Entry {
    PageEvent event;
    std::function<void()> reply;  // set for a reply, which has no event
    std::string step_of;          // the workbook of a step; empty otherwise
    bool dropped = false;         // replaced by a later event of its name
  };

  // Claims the caller's duty to call take() when the backlog was idle.
  bool wake();
  // Queues `entry`, whose number `number` has just been entered in
  // `numbers`; when it cannot be queued, takes that number out again and
  // rethrows.
  void push_or_forget(Entry entry, std::unordered_map<std::string, std::uint64_t>& numbers,
                      std::unordered_map<std::string, std::uint64_t>::iterator number);

  std::mutex lock_;
  std::deque<Entry> waiting_;
  std::uint64_t front_number_ = 0;  // the number of waiting_.front(), counted from the first entry ever
  std::unordered_map<std::string, std::uint64_t> waiting_steps_;  // workbook -> its step's number
  std::unordered_map<std::string, std::uint64_t> waiting_latest_;  // name -> its latest event's number
  bool busy_ = false;
};

}  // namespace korvane::desktop
