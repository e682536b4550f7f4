# `make run` builds the interpreter alone and starts it; `make test` builds and runs every test.
# `make` builds the interpreter, `make install PREFIX=...` installs it, `make deb` builds the
# Debian package. Each checks its prerequisites first and names the Debian packages to install.
BUILD ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
DEB_BUILD ?= build-deb
WEB_BUILD ?= build-web
PORT ?= 8000
# 0 leaves the browser tests out of `make test`.
WEB_TESTS ?= 1

# Ninja when the machine has it, make otherwise.
NINJA := $(shell command -v ninja 2>/dev/null)
GENERATOR := $(if $(NINJA),Ninja,Unix Makefiles)
GENERATOR_FILE := $(if $(NINJA),build.ninja,Makefile)

# Prerequisites as what:package, where what is a command or an absolute path.
COMPILER := $(if $(findstring clang++,$(CMAKE_FLAGS)),clang++:clang,g++:g++)
BUILD_NEEDS := cmake:cmake $(COMPILER) gzip:gzip
# The line editor is optional for a build, but the tests and the package are made with it.
EDITOR_NEEDS := pkg-config:pkg-config /usr/include/histedit.h:libedit-dev
TEST_NEEDS := $(BUILD_NEEDS) $(EDITOR_NEEDS) python3:python3 \
  /usr/include/gtest/gtest.h:libgtest-dev groff:groff-base
DEB_NEEDS := $(BUILD_NEEDS) $(EDITOR_NEEDS) dpkg-shlibdeps:dpkg-dev file:file
# The page: Debian's Emscripten, and node with npm for the terminal widget and the test driver.
WEB_NEEDS := cmake:cmake emcmake:emscripten node:nodejs npm:npm
BROWSER_TEST_NEEDS := $(WEB_NEEDS) chromium:chromium
# Stops with one apt-get line naming the packages of everything missing.
define check_needs
	@missing=""; \
	for need in $(1); do \
	  what=$${need%:*}; package=$${need##*:}; \
	  case "$$what" in \
	    /*) test -e "$$what" ;; \
	    *) command -v "$$what" >/dev/null 2>&1 ;; \
	  esac || missing="$$missing $$package"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Missing prerequisites; install them with:"; \
	  echo "  sudo apt-get install$$missing"; \
	  exit 1; \
	fi
endef

# Configures a build tree (1) with extra flags (2). The stamp is written only after a
# configure that went through, so an interrupted one is simply done again; a tree that fails
# to configure (an old cache from another generator or compiler, a half-written one) is
# started afresh once before giving up.
define configure
	@if [ ! -f $(1)/.configured ] || [ ! -f $(1)/$(GENERATOR_FILE) ]; then \
	  rm -f $(1)/.configured; \
	  cmake -S . -B $(1) -G "$(GENERATOR)" $(2) || { \
	    echo "Configuring $(1) again from scratch"; \
	    rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
	    cmake -S . -B $(1) -G "$(GENERATOR)" $(2) || { rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; exit 1; }; \
	  }; \
	  touch $(1)/.configured; \
	fi
endef

.PHONY: all build run test install deb release clean web serve test-web

all: build

build:
	$(call check_needs,$(BUILD_NEEDS))
	$(call configure,$(BUILD),$(CMAKE_FLAGS))
	cmake --build $(BUILD) --target zabo

run: build
	./$(BUILD)/zabo

# Configured again each time, so tests whose tools were installed since are built too.
test:
	$(call check_needs,$(TEST_NEEDS))
	$(call configure,$(BUILD),$(CMAKE_FLAGS))
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j2
	@missing=""; for need in $(BROWSER_TEST_NEEDS); do what=$${need%:*}; \
	  command -v "$$what" >/dev/null 2>&1 || missing="$$missing $${need##*:}"; done; \
	if [ "$(WEB_TESTS)" = 0 ]; then :; \
	elif [ -n "$$missing" ]; then \
	  echo "Browser tests skipped: the page cannot be built here (sudo apt-get install$$missing)"; \
	else $(MAKE) --no-print-directory test-web; fi

# Debian's Emscripten runs its tools with whatever node is first on the path; they find their
# modules where Debian keeps them.
web: export NODE_PATH := /usr/share/nodejs
web:
	$(call check_needs,$(WEB_NEEDS))
	@# Installed again whenever the lock file changed since (npm keeps its own copy there).
	@test web/node_modules/.package-lock.json -nt web/package-lock.json || \
	  npm ci --prefix web --no-audit --no-fund
	@if [ ! -f $(WEB_BUILD)/.configured ]; then \
	  emcmake cmake -S . -B $(WEB_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	    -DZABO_TESTS=OFF -DZABO_LINE_EDITOR=OFF && touch $(WEB_BUILD)/.configured; \
	fi
	cmake --build $(WEB_BUILD)
	@echo "The page is in $(WEB_BUILD)/site"

serve: web
	python3 web/serve.py $(WEB_BUILD)/site $(PORT)

# The page in headless Chromium; `make test` runs them when the page can be built.
test-web: web
	$(call check_needs,$(BROWSER_TEST_NEEDS))
	node tests/browser/run.mjs $(WEB_BUILD)/site $(BUILD)/zabo

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A tree of its own: built without the tests, with all of Debian's hardening flags, for /usr.
deb: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
deb:
	$(call check_needs,$(DEB_NEEDS))
	$(call configure,$(DEB_BUILD),-DCMAKE_BUILD_TYPE=Release -DZABO_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)")
	cmake --build $(DEB_BUILD) --target zabo
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/zabo_*.deb

release:
	$(call check_needs,$(BUILD_NEEDS))
	$(call configure,build-release,-DCMAKE_BUILD_TYPE=Release -DZABO_TESTS=OFF)
	cmake --build build-release

clean:
	rm -rf $(BUILD) build-release $(DEB_BUILD) $(WEB_BUILD)
