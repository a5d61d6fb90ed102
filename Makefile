# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run test clean

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
		generator=""; \
		if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi; \
		cmake -S . -B $(BUILD_DIR) $$generator -DCMAKE_BUILD_TYPE=Debug; \
	fi

# AUTOMOC can miss a Q_OBJECT header that the source glob picked up after the first build;
# dropping its stamps makes it rescan (under a second when nothing changed).
build: configure
	@find $(BUILD_DIR) -path '*_autogen/timestamp' -delete 2>/dev/null || true
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	./$(BUILD_DIR)/src/vandrimel

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
