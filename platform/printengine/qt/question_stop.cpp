/*
 * Set and Watch both hold the mutex, so a socket watched while Set runs is shut either by Set's
 * loop or by Watch's check of the flag; Forget stops a closed number from being shut later.
 */
#include "platform/printengine/qt/question_stop.h"

#include <sys/socket.h>

#include <algorithm>

namespace printengine {

void CQuestionStop::Set() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    for (const int socket : m_sockets) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

void CQuestionStop::Watch(int socket) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.push_back(socket);
    if (m_set) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

void CQuestionStop::Forget(int socket) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}

}  // namespace printengine
