#include "vocabulary/memory_account.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace korvane {
namespace {

// A block of `size` bytes that the compiler cannot leave out as unused.
std::unique_ptr<char[]> block_of(std::size_t size) {
  char* const block = new char[size];
  asm volatile("" : : "r"(block) : "memory");
  return std::unique_ptr<char[]>(block);
}

TEST(MemoryAccountTest, ChargesUpToTheCeilingAndCreditsBack) {
  MemoryAccount account(1000);
  EXPECT_TRUE(account.charge(600));
  EXPECT_FALSE(account.charge(401));  // refused whole: nothing charged
  EXPECT_EQ(account.used(), 600);
  EXPECT_TRUE(account.charge(400));   // exactly at the ceiling is within it
  EXPECT_FALSE(account.charge(1));
  account.credit(1000);
  EXPECT_EQ(account.used(), 0);
  EXPECT_EQ(account.peak(), 1000);
  EXPECT_EQ(account.charges(), 2u);
  EXPECT_FALSE(account.charge(SIZE_MAX));
}

// The program's operator new and delete charge the current account: this
// also proves that the test program links the replacement.
TEST(MemoryAccountTest, EveryFormOfNewIsChargedWhileTheAccountIsCurrent) {
  MemoryAccount account(1 << 20);
  std::vector<std::unique_ptr<char[]>> arrays;
  arrays.reserve(2);
  {
    const ChargedScope charged(account);
    EXPECT_EQ(current_memory_account(), &account);
    auto single = block_of(1000);
    EXPECT_GE(account.used(), 1000);
    arrays.push_back(block_of(5000));
    EXPECT_GE(account.used(), 6000);
    void* aligned = ::operator new(3000, std::align_val_t{256});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_GE(account.used(), 9000);
    ::operator delete(aligned, std::align_val_t{256});
    void* nothrow = ::operator new(100, std::nothrow);
    ::operator delete(nothrow);
    single.reset();
    arrays.clear();
    EXPECT_EQ(account.used(), 0);
    EXPECT_GE(account.peak(), 9000);
  }
  EXPECT_EQ(current_memory_account(), nullptr);
  const std::int64_t before = account.used();
  arrays.push_back(block_of(5000));  // after the scope: not counted
  EXPECT_EQ(account.used(), before);
}

TEST(MemoryAccountTest, AnAllocationPastTheCeilingFailsAndChargesNothing) {
  MemoryAccount account(64 * 1024);
  const ChargedScope charged(account);
  auto held = block_of(40 * 1024);
  const std::int64_t used = account.used();
  EXPECT_THROW(block_of(40 * 1024), std::bad_alloc);
  EXPECT_THROW((void)::operator new(40 * 1024, std::align_val_t{64}), std::bad_alloc);
  EXPECT_EQ(::operator new(40 * 1024, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](SIZE_MAX / 2, std::nothrow), nullptr);  // refused before the system is asked
  std::vector<int> growing;
  EXPECT_THROW(growing.reserve(20 * 1024), std::bad_alloc);
  EXPECT_EQ(account.used(), used);
  held.reset();
  EXPECT_NO_THROW(block_of(40 * 1024));  // room again once freed
}

TEST(MemoryAccountTest, ScopesNestAndRestoreTheAccountBefore) {
  MemoryAccount outer(1 << 20);
  MemoryAccount inner(1 << 20);
  const ChargedScope charged_outer(outer);
  {
    const ChargedScope charged_inner(inner);
    auto block = block_of(2000);
    EXPECT_GE(inner.used(), 2000);
  }
  EXPECT_EQ(current_memory_account(), &outer);
  EXPECT_EQ(inner.used(), 0);
}

// Each thread charges its own account; a block freed on another thread
// credits nothing there and stays charged where it was made. (Threads are
// started outside the scopes: a thread's start allocates its state.)
TEST(MemoryAccountTest, EachThreadChargesItsOwnAccount) {
  MemoryAccount mine(1 << 20);
  MemoryAccount theirs(1 << 20);
  std::unique_ptr<char[]> block;
  {
    const ChargedScope charged(mine);
    block = block_of(3000);
  }
  const std::int64_t held = mine.used();
  EXPECT_GE(held, 3000);

  std::thread other([&] {
    const ChargedScope charged_there(theirs);
    auto there = block_of(7000);
    EXPECT_GE(theirs.used(), 7000);
  });
  other.join();
  EXPECT_EQ(theirs.used(), 0);

  std::thread freeing([&] { block.reset(); });
  freeing.join();
  EXPECT_EQ(mine.used(), held);

  // A thread without an account allocates while this one has one current.
  std::atomic<bool> go{false};
  std::thread unaccounted([&] {
    while (!go.load()) std::this_thread::yield();
    auto nowhere = block_of(5000);
  });
  {
    const ChargedScope charged(mine);
    go.store(true);
    unaccounted.join();
    EXPECT_EQ(mine.used(), held);
  }
}

}  // namespace
}  // namespace korvane
