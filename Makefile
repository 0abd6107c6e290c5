# Front door of the project: `make run` starts the chat, `make test` installs, builds and tests.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CHAT := $(BUILD)/client/app/chat

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# Tests run in a private network namespace (scripts/in-private-net: unshare --net, only loopback
# up); packages and the build need the real network, so they happen before, outside it.
test: build
	scripts/in-private-net ctest --test-dir $(BUILD) --output-on-failure -j2

run: build
	@if [ -x $(CHAT) ]; then exec $(CHAT); \
	else echo "The program 'chat' is not built yet: this version of the project has only the protocol library and the server engine."; exit 1; fi

bench: build
	scripts/in-private-net $(BUILD)/bench/fanout

clean:
	rm -rf $(BUILD)
