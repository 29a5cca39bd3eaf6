# Quillmark: the entry points. See README.md.

# The Debian packages, in two lists. RUN_PACKAGES is what building and
# running the program needs, and all that `make run` installs; TEST_PACKAGES
# is what the tests, the package, the benchmarks and the fuzzer add.
# libjpeg-dev is Debian's and Ubuntu's name for libjpeg-turbo's headers;
# fonts-dejavu-extra holds the face that the window prefers. The fonts that
# the window's tests try it in are unpacked into the build folder instead
# (tools/unpack_debs.sh), as installed they would change the machine's
# default font.
RUN_PACKAGES := cmake make g++ pkg-config libjpeg-dev qt6-base-dev qt6-wayland fonts-dejavu-extra
TEST_PACKAGES := libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
	xvfb xauth xdotool x11-utils libx11-dev libpng-dev pcmanfm xfe twm weston \
	dpkg-dev librsvg2-bin desktop-file-utils appstream lintian devscripts faketime git \
	sway grim thunar nautilus libwayland-dev dbus-daemon dbus-bin \
	gvfs-daemons gvfs-backends gvfs-fuse fuse3 python3-pyftpdlib libglib2.0-bin \
	at-spi2-core python3 python3-gi python3-pyatspi gir1.2-atspi-2.0 \
	qt6-base-private-dev \
	kio-fuse kio dolphin nemo openbox xdg-utils libfm-modules caja-actions bubblewrap \
	sshfs openssh-sftp-server rclone exfat-fuse exfatprogs fusefat dosfstools ntfs-3g mtools \
	libatk-adaptor libgail-common
# What `make check` adds to RUN_PACKAGES: GoogleTest, Qt's platform layer
# for the accessibility tests, and the stand-in kio-fuse's bus, which runs
# on this machine also when the tests are built for another (a cross check
# brings the target's libraries).
CHECK_TOOLS    := dbus-daemon python3-gi
CHECK_PACKAGES := libgtest-dev qt6-base-private-dev $(CHECK_TOOLS)

# ARCH names another Debian architecture (arm64, armhf, i386, s390x...) to
# build for with Debian's cross toolchain: `make package ARCH=arm64` packs
# build-arm64/quillmark_VERSION_arm64.deb, `make check ARCH=armhf` runs the
# core's and the window's tests under qemu. Without it, this machine's.
ARCH        ?=
BUILD       := build$(if $(ARCH),-$(ARCH))
BUILD_CHECK := build-check$(if $(ARCH),-$(ARCH))
CROSS_FLAGS := $(if $(ARCH),-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/cross/toolchain.cmake -DQUILLMARK_DEB_ARCH=$(ARCH))
# What make test runs on other machines (cross-test).
CROSS_CHECK_ARCHES := armhf s390x
CROSS_PACKAGE_ARCH := arm64
BUILD_ASAN  := build-asan
BUILD_BENCH := build-bench
BUILD_FUZZ  := build-fuzz
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local

.PHONY: all run-deps check-deps deps cross-deps build check test cross-test bench run screenshot fuzz clean

# Root must not build in someone else's checkout; see the script.
OWNER_PROBLEM := $(shell tools/check_owner.sh)
ifneq ($(OWNER_PROBLEM),)
$(error $(OWNER_PROBLEM))
endif

all: build

run-deps:
	@tools/install_missing.sh $(RUN_PACKAGES)

check-deps: run-deps
	@tools/install_missing.sh $(if $(ARCH),$(CHECK_TOOLS),$(CHECK_PACKAGES))

deps: check-deps
	@tools/install_missing.sh $(TEST_PACKAGES)

# The target's architecture, toolchain, libraries and emulator; nothing
# without ARCH.
cross-deps:
	@$(if $(ARCH),tools/install_cross.sh $(ARCH),true)

ifeq ($(ARCH),)
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_PROGRAM_ONLY=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
else
# For another machine: the program, its package and the package's checks.
build: deps cross-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CROSS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
endif

# The loop to run after each change: the core and window layers, as
# yourself, with no display server and no root. With ARCH, built for that
# machine and run under qemu.
check: check-deps cross-deps
	cmake -S . -B $(BUILD_CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_CHECK_ONLY=ON $(CROSS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD_CHECK) -j $(JOBS)
	ctest --test-dir $(BUILD_CHECK) -L '^(core|window)$$' --output-on-failure

# With the other machines last: one 32-bit, one big-endian, and the package
# of the most common other one (cross-test).
test: package
	ctest --test-dir $(BUILD) --output-on-failure
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(BUILD_ASAN) --output-on-failure
	$(if $(ARCH),,@$(MAKE) --no-print-directory cross-test)

# Each part says how long it took, setup included.
cross-test:
	@for arch in $(CROSS_CHECK_ARCHES); do \
		start=$$(date +%s); \
		$(MAKE) --no-print-directory check ARCH=$$arch || exit 1; \
		echo "== make check ARCH=$$arch: $$(($$(date +%s) - start)) s"; \
	done
	@start=$$(date +%s); \
	$(MAKE) --no-print-directory package ARCH=$(CROSS_PACKAGE_ARCH) && \
	ctest --test-dir build-$(CROSS_PACKAGE_ARCH) --output-on-failure && \
	echo "== make package ARCH=$(CROSS_PACKAGE_ARCH) and its checks: $$(($$(date +%s) - start)) s"

.PHONY: package install
package: build
	cmake --build $(BUILD) -j $(JOBS) --target package

# Copies as yourself where you may write, else through sudo; the build
# stays yours.
install: build
	@sudo=; if [ -z "$(DESTDIR)" ] && [ ! -w "$(PREFIX)" ] && [ "$$(id -u)" -ne 0 ]; then sudo=sudo; fi; \
	set -x; $$sudo env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" && \
	$$sudo chown "$$(id -u):$$(id -g)" $(BUILD)/install_manifest.txt

bench: deps
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# Only the program: no test framework, no packaging tools.
run: run-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_PROGRAM_ONLY=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target Quillmark
	$(BUILD)/app/Quillmark

screenshot: build
	tools/screenshot.sh $(BUILD)/tests/app/window_screenshot $(BUILD)/quillmark.png $(BUILD)/progress.png

fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target jpeg_decoder_fuzz arguments_fuzz
	tools/fuzz.sh $(BUILD_FUZZ)/fuzz/jpeg_decoder_fuzz $(FUZZ_SECONDS)
	tools/fuzz.sh $(BUILD_FUZZ)/fuzz/arguments_fuzz $(FUZZ_SECONDS) fuzz/seeds/arguments

clean:
	rm -rf $(BUILD) $(BUILD_CHECK) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_FUZZ)
