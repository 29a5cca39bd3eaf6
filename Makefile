# Quillmark: the entry points. See README.md.

# Every Debian package the build, the tests and the benchmarks need.
PACKAGES := cmake make g++ pkg-config \
	libgtest-dev libbenchmark-dev libjpeg62-turbo-dev \
	qt6-base-dev \
	xvfb xauth xdotool pcmanfm xfe qt6-wayland weston libx11-dev libpng-dev \
	clang libclang-rt-14-dev
# What make package, make install and their tests need.
PACKAGES += dpkg-dev librsvg2-bin desktop-file-utils appstream lintian x11-utils

BUILD       := build
BUILD_ASAN  := build-asan
BUILD_BENCH := build-bench
BUILD_FUZZ  := build-fuzz
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local

.PHONY: all deps build test bench run screenshot fuzz clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
		dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		if [ "$$(id -u)" -ne 0 ]; then echo "Run as root (or with sudo) to install:$$missing" >&2; exit 1; fi; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: package
	ctest --test-dir $(BUILD) --output-on-failure
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(BUILD_ASAN) --output-on-failure

.PHONY: package install
package: build
	cmake --build $(BUILD) -j $(JOBS) --target package

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

bench: deps
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

run: build
	$(BUILD)/app/Quillmark

screenshot: build
	tools/screenshot.sh $(BUILD)/app/Quillmark $(BUILD)/quillmark.png

fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target jpeg_decoder_fuzz
	tools/fuzz.sh $(BUILD_FUZZ)/fuzz/jpeg_decoder_fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_FUZZ)
