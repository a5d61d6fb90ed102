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

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	./$(BUILD_DIR)/src/vandrimel

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
