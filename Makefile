# Two entry points: `make run` builds and starts the application,
# `make test` installs what is missing, builds and runs every test.
.PHONY: run test deps page page-test-deps build build-asan build-tsan build-fuzz bench clean

# One time budget, in seconds, shared by all fuzz targets.
FUZZ_SECONDS ?= 360
# Compile jobs and parallel tests: one per core of this machine (the presets'
# fixed counts would overload a small CI machine).
JOBS ?= $(shell nproc)

deps:
	@tools/install-deps.sh

# The page's icon table is generated from the pinned icon set (npm).
PAGE_BUILD := apps/desktop/page-build
PAGE_TESTS := apps/desktop/tests/page

page: deps
	@cd $(PAGE_BUILD) && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error
	node $(PAGE_BUILD)/make-icons.mjs

# The page tests' browser driver (npm); the browser is Debian's chromium,
# Node.js and npm come with the machine.
page-test-deps: deps
	@cd $(PAGE_TESTS) && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error

build: deps page
	cmake --preset default >/dev/null
	cmake --build --preset default --parallel $(JOBS)

# The sanitizer build holds the tests and the libFuzzer targets: one clang
# configuration for both.
build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan --parallel $(JOBS)

# Only the threaded tests, under ThreadSanitizer (their page and window
# tests run in the default build).
build-tsan: deps page
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan --parallel $(JOBS)

# The fuzz targets alone, optimised, for longer fuzzing than `make test` does.
build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --parallel $(JOBS)

test: build build-asan build-tsan page-test-deps
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)
	KORVANE_FUZZ_STRICT=1 tools/run-fuzzers.sh build/asan $(FUZZ_SECONDS)

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench --parallel $(JOBS)

run: build
	build/default/apps/desktop/korvane_desktop

clean:
	rm -rf build
