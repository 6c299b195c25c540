# Installation and the Debian packages (CPack, DEB generator):
#   tavlopos         the application, its desktop entry, icons and AppStream metainfo
#   tavlopos-server  the server, its systemd service, settings file and guide
# `scripts/package` builds them; `ctest -L package` checks them.

include(GNUInstallDirs)

set(TAVLOPOS_APP_ID com.tavlopos.TavloPOS)
set(TAVLOPOS_MAINTAINER "TavloPOS <support@tavlopos.com>")
set(TAVLOPOS_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TAVLOPOS_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

# The release date written beside the version (metainfo, Debian changelog):
# SOURCE_DATE_EPOCH when set, else the date of the checked-out commit.
set(TAVLOPOS_RELEASE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT TAVLOPOS_RELEASE_EPOCH)
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE TAVLOPOS_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
    endif()
endif()
if(TAVLOPOS_RELEASE_EPOCH)
    set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${TAVLOPOS_RELEASE_EPOCH})
endif()
string(TIMESTAMP TAVLOPOS_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TAVLOPOS_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(TAVLOPOS_RELEASE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
endif()

configure_file(${TAVLOPOS_PACKAGING_DIR}/app/${TAVLOPOS_APP_ID}.metainfo.xml.in
               ${TAVLOPOS_PACKAGING_OUT}/${TAVLOPOS_APP_ID}.metainfo.xml @ONLY)
configure_file(${TAVLOPOS_PACKAGING_DIR}/changelog.in ${TAVLOPOS_PACKAGING_OUT}/changelog @ONLY)

# Generated files: the Debian changelog and the manual pages compressed as
# Debian wants them, and the icon in the usual hicolor sizes rendered from its SVG.
set(TAVLOPOS_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(_generated)
foreach(pair "${TAVLOPOS_PACKAGING_OUT}/changelog|changelog.Debian.gz"
             "${TAVLOPOS_PACKAGING_DIR}/man/tavlopos.1|tavlopos.1.gz"
             "${TAVLOPOS_PACKAGING_DIR}/man/tavlopos-server.1|tavlopos-server.1.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 compressed)
    add_custom_command(
        OUTPUT ${TAVLOPOS_PACKAGING_OUT}/${compressed}
        COMMAND gzip -9nc ${source} > ${TAVLOPOS_PACKAGING_OUT}/${compressed}
        DEPENDS ${source})
    list(APPEND _generated ${TAVLOPOS_PACKAGING_OUT}/${compressed})
endforeach()
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    foreach(size ${TAVLOPOS_ICON_SIZES})
        set(png ${TAVLOPOS_PACKAGING_OUT}/icons/${size}x${size}/${TAVLOPOS_APP_ID}.png)
        add_custom_command(
            OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVLOPOS_PACKAGING_OUT}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
                    --output ${png} ${TAVLOPOS_PACKAGING_DIR}/app/${TAVLOPOS_APP_ID}.svg
            DEPENDS ${TAVLOPOS_PACKAGING_DIR}/app/${TAVLOPOS_APP_ID}.svg
            VERBATIM)
        list(APPEND _generated ${png})
    endforeach()
else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the packages get no PNG icons "
                    "(scripts/install-deps.sh installs it)")
    set(TAVLOPOS_ICON_SIZES)
endif()
add_custom_target(tavlopos_packaging_files ALL DEPENDS ${_generated})

# Installed directories and files get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# --- tavlopos: the application -------------------------------------------------
install(TARGETS tavlopos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(FILES ${TAVLOPOS_PACKAGING_OUT}/tavlopos.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT app)
install(FILES ${TAVLOPOS_PACKAGING_DIR}/app/${TAVLOPOS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(FILES ${TAVLOPOS_PACKAGING_OUT}/${TAVLOPOS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
install(FILES ${TAVLOPOS_PACKAGING_DIR}/app/${TAVLOPOS_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)
foreach(size ${TAVLOPOS_ICON_SIZES})
    install(FILES ${TAVLOPOS_PACKAGING_OUT}/icons/${size}x${size}/${TAVLOPOS_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT app)
endforeach()
install(FILES ${TAVLOPOS_PACKAGING_DIR}/copyright ${TAVLOPOS_PACKAGING_OUT}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlopos COMPONENT app)

# --- tavlopos-server: the server and its service --------------------------------
if(TARGET tavlopos-server)
    install(TARGETS tavlopos-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
    install(FILES ${TAVLOPOS_PACKAGING_OUT}/tavlopos-server.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
    install(FILES ${TAVLOPOS_PACKAGING_DIR}/server/tavlopos-server.service
            DESTINATION /lib/systemd/system COMPONENT server)
    # Root and the service's group only (postinst sets the group): it may hold
    # the database password.
    install(FILES ${TAVLOPOS_PACKAGING_DIR}/server/tavlopos-server.conf DESTINATION /etc
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)
    install(FILES ${TAVLOPOS_PACKAGING_DIR}/copyright ${TAVLOPOS_PACKAGING_OUT}/changelog.Debian.gz
                  ${PROJECT_SOURCE_DIR}/server/README.md
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlopos-server COMPONENT server)
    install(FILES ${TAVLOPOS_PACKAGING_DIR}/server/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavlopos-server
            COMPONENT server)
    install(FILES ${TAVLOPOS_PACKAGING_DIR}/server/examples/tavlopos-server-backup.service
                  ${TAVLOPOS_PACKAGING_DIR}/server/examples/tavlopos-server-backup.timer
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlopos-server/examples COMPONENT server)
    set(TAVLOPOS_PACKAGE_COMPONENTS app server)
else()
    set(TAVLOPOS_PACKAGE_COMPONENTS app)
endif()

# --- CPack ------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlopos)
set(CPACK_PACKAGE_VENDOR TavloPOS)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVLOPOS_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TAVLOPOS_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVLOPOS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tavlopos.com)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_APP_PACKAGE_NAME tavlopos)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION misc)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the keyring library
# behind QtKeychain, the image plugin that draws the SVG artwork, a font with
# the rupee sign. The Qt QML modules the views import are added when the
# package is made (TavloPOSCPackOptions.cmake).
set(TAVLOPOS_APP_RUNTIME_DEPENDS "libsecret-1-0, libqt6svg6, fonts-dejavu-core | fonts-noto-core")
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS ${TAVLOPOS_APP_RUNTIME_DEPENDS})
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, qt6-wayland")
set(CPACK_DEBIAN_APP_DESCRIPTION
    "point of sale and billing for shops and restaurants
TavloPOS is a touch application for the counter of a small shop or
restaurant in India: sales from product search or barcodes with split
payments over cash, UPI, bank transfer and credit; A4 invoices with GST,
thermal receipts and invoices sent over WhatsApp; table bills with kitchen
order tickets; purchases, estimates, sales returns, expenses, inventory,
parties with credit ledgers, and reports exported as spreadsheets.
.
The shop's data lives on a TavloPOS server (package tavlopos-server).")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tavlopos-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# tzdata: the zone database the shops' time zone (--time-zone) is read from.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, tzdata")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "sqlite3, postgresql, postgresql-client, openssl")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${TAVLOPOS_PACKAGING_DIR}/server/conffiles ${TAVLOPOS_PACKAGING_DIR}/server/postinst
    ${TAVLOPOS_PACKAGING_DIR}/server/prerm ${TAVLOPOS_PACKAGING_DIR}/server/postrm)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "backend server of the TavloPOS point of sale
The server keeps a shop's accounts, products, sales and reports for the
TavloPOS application on the counters, in SQLite (one file) or in
PostgreSQL for several counters. It runs as the systemd service
tavlopos-server under its own system user, with its settings in
/etc/tavlopos-server.conf and its data in /var/lib/tavlopos-server.")

# Evaluated by cpack itself, when the packages are made.
get_target_property(TAVLOPOS_QMLIMPORTSCANNER Qt6::qmlimportscanner IMPORTED_LOCATION_RELEASE)
if(NOT TAVLOPOS_QMLIMPORTSCANNER)
    get_target_property(TAVLOPOS_QMLIMPORTSCANNER Qt6::qmlimportscanner LOCATION)
endif()
set(TAVLOPOS_QT_QML_DIR ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML})
configure_file(${PROJECT_SOURCE_DIR}/cmake/TavloPOSCPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/TavloPOSCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/TavloPOSCPackOptions.cmake)

include(CPack)

# --- Checks of the packages (ctest -L package) ----------------------------------
if(TAVLOPOS_BUILD_TESTS AND TARGET tavlopos-server)
    set(_check ${PROJECT_SOURCE_DIR}/tests/package/check_packages.py)
    set(_out ${PROJECT_BINARY_DIR}/package-checks)
    set(_args --build-dir ${PROJECT_BINARY_DIR} --source-dir ${PROJECT_SOURCE_DIR} --out ${_out}
              --version ${PROJECT_VERSION})
    add_test(NAME package.build COMMAND /usr/bin/python3 ${_check} build ${_args})
    set_tests_properties(package.build PROPERTIES FIXTURES_SETUP tavlopos_packages)
    foreach(check contents lintian units install system)
        add_test(NAME package.${check} COMMAND /usr/bin/python3 ${_check} ${check} ${_args})
        set_tests_properties(package.${check} PROPERTIES FIXTURES_REQUIRED tavlopos_packages)
    endforeach()
    set_tests_properties(package.build package.contents package.lintian package.units
                         package.install package.system PROPERTIES LABELS package TIMEOUT 300
                         SKIP_RETURN_CODE 77)
endif()
