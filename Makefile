# Two entry points: `make run` builds and starts the application,
# `make test` installs what is missing, builds and runs every test.
.PHONY: run test deps page page-test-deps build build-asan build-fuzz fuzz bench clean

# One time budget, in seconds, shared by all fuzz targets.
FUZZ_SECONDS ?= 360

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
	cmake --build --preset default

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan

build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

test: build build-asan build-fuzz page-test-deps
	ctest --preset default
	ctest --preset asan
	tools/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench

run: build
	@if [ -x build/default/apps/desktop/korvane_desktop ]; then \
	  build/default/apps/desktop/korvane_desktop; \
	else \
	  echo "There is nothing to run yet: the desktop application is not built."; \
	fi

clean:
	rm -rf build
