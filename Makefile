# Front door of the project: `make run` starts the chat, `make test` installs, builds and tests.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CHAT := $(BUILD)/client/app/chat
# Sanitizer and fuzzing builds live apart: instrumented and plain objects must not mix.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# Where `make install` puts the chat (DESTDIR, as usual, stages it elsewhere).
PREFIX ?= /usr/local
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

# What the sanitizer builds build and run: the protocol, the engine (with hostile input), the
# session, the server's control, the settings file, the windows and the fuzz corpora. ThreadSanitizer only for the engine's own
# threads: Qt is not built with it, so it would report Qt's internal locking as races.
existing = $(patsubst %/CMakeLists.txt,%,$(wildcard $(addsuffix /CMakeLists.txt,$(1))))
ASAN_SUITES := $(call existing,tests/unit tests/integration tests/hostile tests/session tests/console tests/settings tests/gui fuzz)
TSAN_SUITES := $(call existing,tests/unit tests/integration tests/hostile)
# Every sanitizer report fails its test; suppressions, each with the reason it is a false alarm,
# are in cmake/sanitizers/.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/sanitizers/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/cmake/sanitizers/tsan.supp

.PHONY: all deps configure build install package debian-root run pictures screenshots e2e test test-plain test-asan test-tsan fuzz fuzz-corpus bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# Programs, libraries, the plug-in kit and the example plug-in, the desktop entry and its icons,
# the AppStream data and the service unit for chat-server; see README "Installation".
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/lanchat_*.deb, for prefix /usr.
package: build
	cmake --build $(BUILD) --target package

# A clean Debian 12 root with the package's dependencies in its apt cache, for the test that installs
# the package there offline; made once (mmdebstrap), the cache refreshed for each package.
debian-root: package
	tests/install/clean-root prepare $(BUILD)/debian-root $(BUILD)

# Tests run in a private network namespace (scripts/in-private-net: unshare --net, only loopback
# up); packages and the build need the real network, so they happen before, outside it.
test: test-plain test-asan test-tsan

test-plain: build debian-root
	scripts/in-private-net ctest --test-dir $(BUILD) --output-on-failure -j2

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCHAT_SANITIZE=address,undefined

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCHAT_SANITIZE=thread

# Only the suites' programs and what they need are built; each suite's tests run on their own.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) --target $(addsuffix /all,$(ASAN_SUITES))
	scripts/in-private-net env $(SANITIZER_ENV) scripts/run-suites $(ASAN_BUILD) $(ASAN_SUITES)

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) --target $(addsuffix /all,$(TSAN_SUITES))
	scripts/in-private-net env $(SANITIZER_ENV) scripts/run-suites $(TSAN_BUILD) $(TSAN_SUITES)

$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCHAT_FUZZ=ON -DCHAT_SANITIZE=address,undefined

# Each fuzz target for FUZZ_SECONDS, starting from its corpus in fuzz/corpus; new inputs go to the
# build folder, crashes to $(FUZZ_BUILD)/fuzz/crashes. `make fuzz-corpus` then keeps what adds
# coverage in the repository.
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz/all
	scripts/in-private-net env $(SANITIZER_ENV) fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-corpus: $(FUZZ_BUILD)/build.ninja
	scripts/in-private-net fuzz/run-fuzzers --merge $(FUZZ_BUILD)

# Without a desktop, chat itself says so in one line and how to run chat-server instead.
run: build
	@exec $(CHAT)

# The client's pictures, painted in code, rendered as PNG files into assets/pictures/.
pictures: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/assets/pictures/render-pictures assets/pictures

# Pictures of the windows for a person to look at, in $(BUILD)/screenshots/.
screenshots: build
	scripts/in-private-net $(BUILD)/tests/gui/ScreenshotsTest
	scripts/in-private-net $(BUILD)/tests/plugins/PlugInHostTest --gtest_filter='*TheChooserLists*'
	scripts/in-private-net $(BUILD)/tests/plugins/PlugInGameTest --gtest_filter='*WholeGame*'

# Three chats on the simulated LAN, driven through their screens; screenshots in $(BUILD)/screenshots/e2e/.
e2e: build
	scripts/in-private-net ctest --test-dir $(BUILD) -L e2e --output-on-failure

# BENCH_ARGS=--quick runs one shorter round of the server comparison.
bench: build
	scripts/in-private-net $(BUILD)/bench/fanout --compare $(BENCH_ARGS)
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/controls/smileyview

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
