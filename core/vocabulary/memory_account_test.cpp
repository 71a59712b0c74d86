#include "vocabulary/memory_account.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/heap_pages.h"

namespace korvane {
namespace {

// A block of `size` bytes that the compiler cannot leave out as unused.
std::unique_ptr<char[]> block_of(std::size_t size) {
  char* const block = new char[size];
  asm volatile("" : : "r"(block) : "memory");
  return std::unique_ptr<char[]>(block);
}

struct FreeCharged {
  void operator()(void* block) const { free_charged_block(block); }
};
using ChargedBlock = std::unique_ptr<void, FreeCharged>;

// A charged block as the C libraries' allocators take it: the same rule as
// operator new's in every build.
ChargedBlock charged(std::size_t size) { return ChargedBlock(charged_block(size, 0, false)); }

#define SKIP_WITHOUT_CHARGED_OPERATOR_NEW()                                                     \
  if (!operator_new_is_charged)                                                                 \
  GTEST_SKIP() << "AddressSanitizer's own operator new is kept, to report mismatched deletes"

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
  SKIP_WITHOUT_CHARGED_OPERATOR_NEW();
  MemoryAccount account(1 << 20);
  std::vector<std::unique_ptr<char[]>> arrays;
  arrays.reserve(2);
  {
    const ChargedScope scope(account);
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
  SKIP_WITHOUT_CHARGED_OPERATOR_NEW();
  MemoryAccount account(64 * 1024);
  const ChargedScope scope(account);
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

// The charged blocks that C libraries take: charged and refused as
// operator new's are, with room for any alignment, moved by realloc.
TEST(MemoryAccountTest, ChargedBlocksKeepTheirBytesAndAlignment) {
  MemoryAccount account(64 * 1024);
  const ChargedScope scope(account);
  for (const std::size_t alignment : {std::size_t{0}, std::size_t{64}, std::size_t{4096}}) {
    void* const block = charged_block(1000, alignment, false);
    ASSERT_NE(block, nullptr);
    if (alignment != 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
    }
    EXPECT_GE(account.used(), 1000 + 8);  // the tag is charged too
    std::memset(block, 'x', 1000);        // every byte asked for is the caller's
    free_charged_block(block);
    EXPECT_EQ(account.used(), 0);
  }
  EXPECT_EQ(charged_block(SIZE_MAX - 4, 0, false), nullptr);
  EXPECT_EQ(charged_block(70 * 1024, 0, false), nullptr);
  EXPECT_EQ(account.used(), 0);

  char* text = static_cast<char*>(recharged_block(nullptr, 3));
  std::memcpy(text, "abc", 3);
  text = static_cast<char*>(recharged_block(text, 20000));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string_view(text, 3), "abc");
  EXPECT_LT(account.used(), 21000);  // the old block was credited
  EXPECT_EQ(recharged_block(text, 50000), nullptr);  // refused: the old block stays
  EXPECT_EQ(std::string_view(text, 3), "abc");
  free_charged_block(text);
  EXPECT_EQ(account.used(), 0);
}

TEST(MemoryAccountTest, TheNthChargeIsRefusedAlone) {
  MemoryAccount account(1 << 20);
  account.fail_charge(2);
  std::array<bool, 3> given{};
  {
    const ChargedScope scope(account);  // the checks allocate: they come after it
    for (bool& block : given) block = charged(10) != nullptr;
  }
  EXPECT_EQ(given, (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(account.charges(), 2u);
}

// The process-wide switch refuses one allocation, charged to an account
// or not, on whichever thread asks for it, and then lets every one through.
TEST(MemoryAccountTest, TheNthAllocationOfTheProcessIsRefusedAlone) {
  const std::uint64_t refused_before = allocations_refused_on_purpose();
  std::array<bool, 4> given{};
  MemoryAccount account(1 << 20);
  fail_nth_allocation_of_process(3);
  {
    given[0] = charged(10) != nullptr;
    const ChargedScope scope(account);
    for (std::size_t i = 1; i < given.size(); ++i) given[i] = charged(10) != nullptr;
  }
  EXPECT_EQ(given, (std::array<bool, 4>{true, true, false, true}));
  EXPECT_EQ(allocations_refused_on_purpose(), refused_before + 1);
  EXPECT_EQ(account.charges(), 2u) << "the refused block is charged to no account";

  bool given_on_another_thread = true;
  std::thread([&given_on_another_thread] {
    fail_nth_allocation_of_process(1);
    given_on_another_thread = charged(1) != nullptr;
  }).join();
  EXPECT_FALSE(given_on_another_thread);
}

// A large block that the heap serves from room a workbook left there hands
// its pages back when it is freed, as a block mapped on its own does.
TEST(MemoryAccountTest, AFreedLargeBlockKeepsNoPages) {
  if (!testing::heap_pages_are_measurable()) GTEST_SKIP() << "only glibc's allocator is measured";
  constexpr std::size_t kBlock = std::size_t{32} << 20;
  const testing::FreedHeapRegion room(2 * kBlock);
  ChargedBlock block = charged(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block.get(), 1, kBlock);
  const std::size_t held = testing::resident_bytes();
  block.reset();
  EXPECT_LT(testing::resident_bytes(), held - kBlock / 2);
}

// A free credits the account that the block was charged to, and only while
// that account is current: a block charged elsewhere, or to none, credits
// nothing, so no account falls below what its own blocks hold. (Each
// account is measured against itself: two blocks asked for with one size
// may cost differently, as the heap may hand out a free block a little
// larger than asked.)
TEST(MemoryAccountTest, AFreeCreditsOnlyTheAccountTheBlockWasChargedTo) {
  MemoryAccount outer(1 << 20);
  MemoryAccount inner(1 << 20);
  ChargedBlock uncharged = charged(3000);
  const ChargedScope outer_scope(outer);
  ChargedBlock outers = charged(2000);
  const std::int64_t outer_holds = outer.used();
  {
    const ChargedScope inner_scope(inner);
    ChargedBlock inners = charged(2000);
    const std::int64_t inner_holds = inner.used();
    EXPECT_GE(inner_holds, 2000);
    EXPECT_EQ(outer.used(), outer_holds);  // the inner block is the inner account's alone
    outers.reset();     // charged to the outer account, not current
    uncharged.reset();  // charged to none
    EXPECT_EQ(inner.used(), inner_holds);
  }
  EXPECT_EQ(current_memory_account(), &outer);
  EXPECT_EQ(inner.used(), 0);
  EXPECT_EQ(outer.used(), outer_holds);  // stays charged: the safe side
}

// Each thread charges its own account; a block freed on another thread
// stays charged where it was made, whether that thread has an account or
// not. (Threads are started outside the scopes: a thread's start allocates
// its state.)
TEST(MemoryAccountTest, EachThreadChargesItsOwnAccount) {
  MemoryAccount mine(1 << 20);
  MemoryAccount theirs(1 << 20);
  std::vector<ChargedBlock> blocks;
  blocks.reserve(2);
  {
    const ChargedScope scope(mine);
    blocks.push_back(charged(3000));
    blocks.push_back(charged(3000));
  }
  const std::int64_t held = mine.used();
  EXPECT_GE(held, 6000);

  std::thread other([&] {
    const ChargedScope scope_there(theirs);
    ChargedBlock there = charged(7000);
    EXPECT_GE(theirs.used(), 7000);
  });
  other.join();
  EXPECT_EQ(theirs.used(), 0);

  std::thread freeing_without_account([&] { blocks[0].reset(); });
  freeing_without_account.join();
  std::thread freeing_with_account([&] {
    const ChargedScope scope_there(theirs);
    blocks[1].reset();
  });
  freeing_with_account.join();
  EXPECT_EQ(mine.used(), held);
  EXPECT_EQ(theirs.used(), 0);

  // A thread without an account allocates while this one has one current.
  std::atomic<bool> go{false};
  std::thread unaccounted([&] {
    while (!go.load()) std::this_thread::yield();
    ChargedBlock nowhere = charged(5000);
  });
  {
    const ChargedScope scope(mine);
    go.store(true);
    unaccounted.join();
    EXPECT_EQ(mine.used(), held);
  }
}

// Under AddressSanitizer the program keeps the sanitizer's operator new
// and delete, so a new[] freed by a plain delete is reported again.
TEST(MemoryAccountDeathTest, AMismatchedDeleteIsReportedUnderAddressSanitizer) {
  if (operator_new_is_charged) GTEST_SKIP() << "only AddressSanitizer reports a mismatched delete";
  EXPECT_DEATH(
      {
        char* const array = new char[16];
        asm volatile("" : : "r"(array) : "memory");
        ::operator delete(array);
      },
      "alloc-dealloc-mismatch");
}

}  // namespace
}  // namespace korvane
