# Quillmark: the entry points. See README.md.

# The Debian packages, in two lists. RUN_PACKAGES is what building and
# running the program needs, and all that `make run` installs; TEST_PACKAGES
# is what the tests, the package, the benchmarks and the fuzzer add.
# libjpeg-dev is Debian's and Ubuntu's name for libjpeg-turbo's headers;
# fonts-dejavu-extra holds the face that the window prefers. The fonts that
# the window's tests try it in are unpacked into the build folder instead
# (tools/unpack_debs.sh), as installed they would change the machine's
# default font.
RUN_PACKAGES := cmake make g++ ccache pkg-config libjpeg-dev qt6-base-dev qt6-wayland fonts-dejavu-extra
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
# ctest runs as many tests at once; those that share something with others
# say so (RESOURCE_LOCK, see docs/HACKING.md).
TEST_JOBS   ?= $(JOBS)
CMAKE_FLAGS ?=
# Every build goes through the compiler cache (ccache's own folder, or
# CCACHE_DIR): a compile that a build repeats with the same command on the
# same inputs is taken from it, as make_check_as_user's clone does.
LAUNCHER    := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
CONFIGURE   := cmake -S . $(LAUNCHER)
# The tests' precompiled headers are cached too: ccache must then take
# their word that no file's own #define or __TIME__ changes what a header
# means, which the build's -Wdate-time already holds.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros
# Where make test writes the seconds of each part; tools/time_part.sh.
TIMES       := $(BUILD)/times.tsv
TIMED        = tools/time_part.sh $(TIMES)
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
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_PROGRAM_ONLY=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
else
# For another machine: the program, its package and the package's checks.
build: deps cross-deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CROSS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
endif

# The loop to run after each change: the core and window layers, as
# yourself, with no display server and no root. With ARCH, built for that
# machine and run under qemu.
check: check-deps cross-deps
	$(CONFIGURE) -B $(BUILD_CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_CHECK_ONLY=ON $(CROSS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD_CHECK) -j $(JOBS)
	ctest --test-dir $(BUILD_CHECK) -L '^(core|window)$$' -j $(TEST_JOBS) --output-on-failure

# With the other machines last: one 32-bit, one big-endian, and the package
# of the most common other one (cross-test). It ends with a table of the
# seconds each part took, setup included; a part that fails prints it too.
test:
	@rm -f $(TIMES)
	@$(TIMED) "build/: setup, build, package" $(MAKE) --no-print-directory package
	@$(TIMED) --layers "build/: ctest, every layer" ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure
	@$(TIMED) "build-asan/: build" sh -c '$(CONFIGURE) -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug \
		-DQUILLMARK_SANITIZE=ON && cmake --build $(BUILD_ASAN) -j $(JOBS)'
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		$(TIMED) --layers "build-asan/: ctest under ASan and UBSan" \
		ctest --test-dir $(BUILD_ASAN) -j $(TEST_JOBS) --output-on-failure
	@$(if $(ARCH),,$(MAKE) --no-print-directory cross-test TIMES=$(TIMES))
	@tools/time_part.sh --table $(TIMES)

# Each part says how long it took, setup included; alone, it ends with the
# table of its own parts, else make test's table takes them.
cross-test: ALONE = $(if $(filter command line,$(origin TIMES)),,yes)
cross-test:
	@$(if $(ALONE),rm -f $(TIMES))
	@for arch in $(CROSS_CHECK_ARCHES); do \
		$(TIMED) "make check ARCH=$$arch" $(MAKE) --no-print-directory check ARCH=$$arch || exit 1; \
	done
	@$(TIMED) "make package ARCH=$(CROSS_PACKAGE_ARCH)" $(MAKE) --no-print-directory package ARCH=$(CROSS_PACKAGE_ARCH)
	@$(TIMED) --layers "build-$(CROSS_PACKAGE_ARCH)/: ctest, its package" \
		ctest --test-dir build-$(CROSS_PACKAGE_ARCH) -j $(TEST_JOBS) --output-on-failure
	@$(if $(ALONE),tools/time_part.sh --table $(TIMES))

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
	$(CONFIGURE) -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# Only the program: no test framework, no packaging tools.
run: run-deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_PROGRAM_ONLY=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target Quillmark
	$(BUILD)/app/Quillmark

screenshot: build
	tools/screenshot.sh $(BUILD)/tests/app/window_screenshot $(BUILD)/quillmark.png $(BUILD)/progress.png

fuzz: deps
	$(CONFIGURE) -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target jpeg_decoder_fuzz arguments_fuzz
	tools/fuzz.sh $(BUILD_FUZZ)/fuzz/jpeg_decoder_fuzz $(FUZZ_SECONDS)
	tools/fuzz.sh $(BUILD_FUZZ)/fuzz/arguments_fuzz $(FUZZ_SECONDS) fuzz/seeds/arguments

clean:
	rm -rf $(BUILD) $(BUILD_CHECK) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_FUZZ)
