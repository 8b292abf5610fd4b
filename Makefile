# A thin layer over CMake. Every target first makes sure the packages are there.
JOBS     ?= $(shell nproc)
SANITIZE ?=
ARGS     ?=
comma    := ,

ifeq ($(SANITIZE),)
BUILD_DIR := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug
else
BUILD_DIR := build-$(subst $(comma),-,$(SANITIZE))
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=$(SANITIZE)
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
	$(BUILD_DIR)/emulator/vantorel $(ARGS)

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
