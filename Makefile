# Two entry points: `make run` builds and starts the interpreter, `make test` builds and runs
# every test. Both configure the build tree themselves on first use.
BUILD ?= build
CMAKE_FLAGS ?=
# Ninja when the machine has it, make otherwise.
GENERATOR := $(if $(shell command -v ninja),Ninja,Unix Makefiles)

.PHONY: run test build release clean

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD)

run: build
	./$(BUILD)/zabo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

release:
	cmake -S . -B build-release -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DZABO_TESTS=OFF
	cmake --build build-release

clean:
	rm -rf $(BUILD) build-release
