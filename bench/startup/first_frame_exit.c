/* Preloaded into a program by bench_startup: once the program has presented the number of frames
 * in DH_EXIT_AFTER_PRESENTS (1 when unset) with glfwSwapBuffers, the process ends, so that the
 * time from its start to its exit is the time to that frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

void glfwSwapBuffers(GLFWwindow* window) {
  static int presented = 0;
  void (*swap)(GLFWwindow*) = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  if (swap) swap(window);
  const char* wanted = getenv("DH_EXIT_AFTER_PRESENTS");
  if (++presented >= (wanted ? atoi(wanted) : 1)) _exit(0);
}
