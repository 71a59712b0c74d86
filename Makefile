# Two entry points: `make run` builds and starts the application,
# `make test` installs what is missing, builds and runs every test.
.PHONY: run test deps build build-asan build-fuzz fuzz bench clean

# One time budget, in seconds, shared by all fuzz targets.
FUZZ_SECONDS ?= 360

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan

build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

test: build build-asan build-fuzz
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
