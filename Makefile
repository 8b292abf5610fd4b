# A thin layer over CMake. Every target first makes sure the packages it needs are there.
JOBS     ?= $(shell nproc)
SANITIZE ?=
ARGS     ?=
PREFIX   ?= /usr/local
comma    := ,

# The test trees are built with clang, which compiles this code base (templates of the
# test frameworks and the JSON reader) markedly faster than GCC; `make bench` builds
# with the system compiler, so both stay warning-free.
CLANG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ifeq ($(SANITIZE),)
BUILD_DIR := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug $(CLANG)
else
# Sanitizer trees use clang's runtimes and carry line tables only: enough for every
# report, and quicker to build.
BUILD_DIR := build-$(subst $(comma),-,$(SANITIZE))
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=$(SANITIZE) $(CLANG) \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
endif
RELEASE_DIR := build-release
# `make run` and `make install` build the two executables, their window module and man
# pages alone, without the tests.
RUN_DIR := build-run

.PHONY: all deps build run install test bench fuzz clean

all: build

deps:
	@scripts/install-deps test

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

$(RUN_DIR)/build.ninja:
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TESTS=OFF

# Only the emulator and the console, and only the packages they need.
run:
	@scripts/install-deps run
	@$(MAKE) --no-print-directory $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)
	$(RUN_DIR)/emulator/vantorel/vantorel $(ARGS)

# The tree of `make run`, with its man pages, installed.
install:
	@scripts/install-deps run
	@$(MAKE) --no-print-directory $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)
	cmake --install $(RUN_DIR) --prefix $(PREFIX)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench:
	@scripts/install-deps bench
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@scripts/run-benchmarks $(RELEASE_DIR)

fuzz:
	@scripts/install-deps fuzz
	@fuzz/run-fuzzers

clean:
	rm -rf build build-*
