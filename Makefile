# A thin layer over CMake. Every target first makes sure the packages are there.
JOBS     ?= $(shell nproc)
SANITIZE ?=
ARGS     ?=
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

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/emulator/vantorel/vantorel $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@scripts/run-benchmarks $(RELEASE_DIR)

fuzz: deps
	@fuzz/run-fuzzers

clean:
	rm -rf build build-* 
